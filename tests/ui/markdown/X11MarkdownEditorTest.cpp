// Under Xvfb with a window manager: keys typed through XTest into the editor
// in a real window, and the mention list that must leave the keyboard focus
// with the editor.
#include "ui/markdown/MarkdownEditorCoordinator.h"
#include "ui/markdown/MarkdownEditorWidget.h"
#include "ui/markdown/MarkdownTextEdit.h"
#include "ui/markdown/MentionCompletionController.h"
#include "ui/markdown/MentionPopup.h"

#include <QApplication>
#include <QFontDatabase>
#include <QSignalSpy>
#include <QTest>
#include <QTextCursor>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "support/EventLoop.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

using namespace velm;
using namespace velmomarkdown;

namespace {

// Holds its own connection to the X server beside Qt's. Input sent through it comes back to the
// editor as real events, so nothing happens until Qt's event loop runs; that is why the tests wait
// after each action.
struct X11MarkdownEditorFixture : ::testing::Test {
    Display* display = nullptr;
    std::unique_ptr<MarkdownEditorWidget> widget;

    void SetUp() override
    {
        // A skip here leaves out the test body, but TearDown still runs, which is why it checks
        // `display` for null.
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server";
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
        QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
        MarkdownEditorInputs in;
        in.documentId = u"a"_s;
        in.fontName = u"DejaVu Sans"_s;
        // Both names begin with "Jo", so typing "@jo" offers two rows to choose between.
        in.configuration.mention.colorsByName.insert(u"Jonas"_s, ThemeColor::fixed(Qt::darkBlue));
        in.configuration.mention.colorsByName.insert(u"Joanna"_s, ThemeColor::fixed(Qt::darkRed));
        widget = std::make_unique<MarkdownEditorWidget>(in);
        widget->setWindowTitle(u"Editor under test"_s);
        widget->resize(500, 300);
        widget->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(widget.get()));
        widget->activateWindow();
        widget->textEdit().setFocus();
        // Qt's own focus comes first, then the server's. XTest keys go to the window that holds
        // the X focus, so typing before the second wait succeeds could send them to another
        // window.
        ASSERT_TRUE(test::waitUntil([&] { return widget->textEdit().hasFocus(); }));
        ASSERT_TRUE(test::waitUntil([&] { return focusedXWindow() == widget->winId(); }));
    }
    void TearDown() override
    {
        widget.reset();
        if (display)
            XCloseDisplay(display);
    }
    Window focusedXWindow() const
    {
        Window focus = 0;
        // XGetInputFocus() requires this second result; it is not used.
        int revert = 0;
        XGetInputFocus(display, &focus, &revert);
        return focus;
    }
    void key(KeySym sym, std::initializer_list<KeySym> modifiers = {})
    {
        const KeyCode code = XKeysymToKeycode(display, sym);
        // Compares the symbol the key gives without Shift to the wanted one. On a US layout '@'
        // shares a key whose plain symbol is '2', so Shift is added.
        const bool shifted = XkbKeycodeToKeysym(display, code, 0, 0) != sym;
        std::vector<KeyCode> held;
        for (const KeySym m : modifiers)
            held.push_back(XKeysymToKeycode(display, m));
        if (shifted)
            held.push_back(XKeysymToKeycode(display, XK_Shift_L));
        // Modifiers go down before the key and come up after it in reverse order, so the key falls
        // wholly inside them and none stays held for the next call.
        for (const KeyCode h : held)
            XTestFakeKeyEvent(display, h, True, 0);
        XTestFakeKeyEvent(display, code, True, 0);
        XTestFakeKeyEvent(display, code, False, 0);
        for (auto it = held.rbegin(); it != held.rend(); ++it)
            XTestFakeKeyEvent(display, *it, False, 0);
        // Xlib buffers requests; without the flush the server might not see them while the test
        // waits.
        XFlush(display);
    }
    void type(const QString& text)
    {
        for (const QChar c : text) {
            // Latin-1 characters have keysyms equal to their code, so the cast works for such
            // text. A line break has to be sent as the Return key.
            key(c == u'\n' ? XK_Return : KeySym(c.unicode()));
        }
    }
    QString stored() const { return widget->inputs().text; }
    // The pointer to `from`, the button held, on to `to` in steps, released.
    void drag(QPoint from, QPoint to)
    {
        // Screen -1 means the screen the pointer is on, and the coordinates count from its root
        // window.
        XTestFakeMotionEvent(display, -1, from.x(), from.y(), 0);
        XTestFakeButtonEvent(display, 1, True, 0);
        // Moving in steps with the button held lets Qt see the pointer pass its drag distance and
        // then follow it. Multiplying before dividing makes the tenth step land exactly on `to`.
        for (int step = 1; step <= 10; ++step) {
            const QPoint at = from + (to - from) * step / 10;
            XTestFakeMotionEvent(display, -1, at.x(), at.y(), 0);
        }
        XTestFakeButtonEvent(display, 1, False, 0);
        XFlush(display);
    }
    QPoint globalAt(int position, int dx = 0) const
    {
        QTextCursor cursor(widget->textEdit().document());
        cursor.setPosition(position);
        const QRect caret = widget->textEdit().cursorRect(cursor);
        // cursorRect() is in viewport coordinates, so the mapping goes through the viewport and
        // not the editor's frame. `dx` moves the point sideways, for example past a line's end.
        return widget->textEdit().viewport()->mapToGlobal(QPoint(caret.center().x() + dx, caret.center().y()));
    }
};

} // namespace

TEST_F(X11MarkdownEditorFixture, TypedKeysContinueListsAndBoldTheSelection)
{
    type(u"- one\n"_s);
    // The editor itself adds the second "- " after Return. The wait's result is ignored here, so
    // that on a timeout the ASSERT_EQ prints the text that did arrive.
    test::waitUntil([&] { return stored() == u"- one\n- "_s; });
    ASSERT_EQ(stored(), u"- one\n- "_s);
    type(u"word"_s);
    test::waitUntil([&] { return stored() == u"- one\n- word"_s; });
    ASSERT_EQ(stored(), u"- one\n- word"_s);
    // "word" begins at 8, after the six units of the first line and the two of "- ". Four steps
    // left from 12 select {8, 4}.
    for (int i = 0; i < 4; ++i)
        key(XK_Left, {XK_Shift_L});
    test::waitUntil([&] { return widget->coordinator().selectionRange() == (TextRange{8, 4}); });
    ASSERT_EQ(widget->coordinator().selectionRange(), (TextRange{8, 4}));
    key(XK_b, {XK_Control_L});
    test::waitUntil([&] { return stored() == u"- one\n- **word**"_s; });
    ASSERT_EQ(stored(), u"- one\n- **word**"_s);
}

TEST_F(X11MarkdownEditorFixture, TextDraggedWithinTheEditorArrivesAsPastedTextInOneUndoStep)
{
    MarkdownEditorInputs in = widget->inputs();
    in.text = u"- first\n\nalpha\nbeta"_s;
    widget->applyInputs(in);
    MarkdownTextEdit& edit = widget->textEdit();
    QTextCursor selection(edit.document());
    // "- first" and its two line breaks fill positions 0 to 8, so 9 to 19 is "alpha\nbeta". The
    // drag starts at 11, inside this selection, and drops to the right of position 7, the end of
    // "- first".
    selection.setPosition(9);
    selection.setPosition(19, QTextCursor::KeepAnchor);
    edit.setTextCursor(selection);
    // Created after applyInputs(), so it counts just what the drag changes. Taking the text out
    // and putting it in have to be reported as one change.
    QSignalSpy changes(widget.get(), &MarkdownEditorWidget::storedTextChanged);

    // Onto the end of the list item: each moved line becomes an item, as pasted.
    drag(globalAt(11), globalAt(7, 30));
    test::waitUntil([&] { return stored() == u"- firstalpha\n- beta\n\n"_s; });
    ASSERT_EQ(stored(), u"- firstalpha\n- beta\n\n"_s);
    EXPECT_EQ(changes.size(), 1);
    // One Ctrl+Z has to undo both halves of the move and bring back the selection too.
    key(XK_z, {XK_Control_L});
    test::waitUntil([&] { return stored() == u"- first\n\nalpha\nbeta"_s; });
    ASSERT_EQ(stored(), u"- first\n\nalpha\nbeta"_s);
    EXPECT_EQ(widget->coordinator().selectionRange(), (TextRange{9, 10}));
}

TEST_F(X11MarkdownEditorFixture, MentionListIsChosenWithArrowsWithoutTakingTheFocus)
{
    type(u"hi @jo"_s);
    MentionCompletionController& mentions = widget->coordinator().mentions();
    ASSERT_TRUE(test::waitUntil([&] { return mentions.isShown(); }));
    ASSERT_TRUE(test::waitUntil([&] { return mentions.popup()->isVisible(); }));
    // The popup has to be really on screen before the focus checks, or they would pass before it
    // had a chance to take the focus.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(mentions.popup()));
    // Joanna comes first although Jonas was inserted before her.
    EXPECT_EQ(mentions.rows(), (QStringList{u"Joanna"_s, u"Jonas"_s}));
    // The X keyboard focus stays with the editor's window.
    EXPECT_EQ(focusedXWindow(), widget->winId());
    EXPECT_TRUE(widget->textEdit().hasFocus());
    key(XK_Down);
    test::waitUntil([&] { return mentions.selection() == 1; });
    ASSERT_EQ(mentions.selection(), 1);
    EXPECT_EQ(focusedXWindow(), widget->winId());
    // Return goes to the list: the typed "jo" becomes "Jonas" and no line break enters the text.
    key(XK_Return);
    test::waitUntil([&] { return stored() == u"hi @Jonas"_s; });
    ASSERT_EQ(stored(), u"hi @Jonas"_s);
    ASSERT_TRUE(test::waitUntil([&] { return !mentions.popup()->isVisible(); }));
    EXPECT_EQ(focusedXWindow(), widget->winId());
}
