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
#include <QTest>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

using namespace velm;
using namespace velmomarkdown;

namespace {

struct X11MarkdownEditorFixture : ::testing::Test {
    Display* display = nullptr;
    std::unique_ptr<MarkdownEditorWidget> widget;

    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server";
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
        QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
        MarkdownEditorInputs in;
        in.documentId = u"a"_s;
        in.fontName = u"DejaVu Sans"_s;
        in.configuration.mention.colorsByName.insert(u"Jonas"_s, ThemeColor::fixed(Qt::darkBlue));
        in.configuration.mention.colorsByName.insert(u"Joanna"_s, ThemeColor::fixed(Qt::darkRed));
        widget = std::make_unique<MarkdownEditorWidget>(in);
        widget->setWindowTitle(u"Editor under test"_s);
        widget->resize(500, 300);
        widget->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(widget.get()));
        widget->activateWindow();
        widget->textEdit().setFocus();
        QTRY_VERIFY_WITH_TIMEOUT(widget->textEdit().hasFocus(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(focusedXWindow() == widget->winId(), 5000);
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
        int revert = 0;
        XGetInputFocus(display, &focus, &revert);
        return focus;
    }
    void key(KeySym sym, std::initializer_list<KeySym> modifiers = {})
    {
        const KeyCode code = XKeysymToKeycode(display, sym);
        const bool shifted = XkbKeycodeToKeysym(display, code, 0, 0) != sym;
        std::vector<KeyCode> held;
        for (const KeySym m : modifiers)
            held.push_back(XKeysymToKeycode(display, m));
        if (shifted)
            held.push_back(XKeysymToKeycode(display, XK_Shift_L));
        for (const KeyCode h : held)
            XTestFakeKeyEvent(display, h, True, 0);
        XTestFakeKeyEvent(display, code, True, 0);
        XTestFakeKeyEvent(display, code, False, 0);
        for (auto it = held.rbegin(); it != held.rend(); ++it)
            XTestFakeKeyEvent(display, *it, False, 0);
        XFlush(display);
    }
    void type(const QString& text)
    {
        for (const QChar c : text) {
            key(c == u'\n' ? XK_Return : KeySym(c.unicode()));
        }
    }
    QString stored() const { return widget->inputs().text; }
};

} // namespace

TEST_F(X11MarkdownEditorFixture, TypedKeysContinueListsAndBoldTheSelection)
{
    type(u"- one\n"_s);
    QTRY_COMPARE_WITH_TIMEOUT(stored(), u"- one\n- "_s, 5000);
    type(u"word"_s);
    QTRY_COMPARE_WITH_TIMEOUT(stored(), u"- one\n- word"_s, 5000);
    for (int i = 0; i < 4; ++i)
        key(XK_Left, {XK_Shift_L});
    QTRY_COMPARE_WITH_TIMEOUT(widget->coordinator().selectionRange(), (TextRange{8, 4}), 5000);
    key(XK_b, {XK_Control_L});
    QTRY_COMPARE_WITH_TIMEOUT(stored(), u"- one\n- **word**"_s, 5000);
}

TEST_F(X11MarkdownEditorFixture, MentionListIsChosenWithArrowsWithoutTakingTheFocus)
{
    type(u"hi @jo"_s);
    MentionCompletionController& mentions = widget->coordinator().mentions();
    QTRY_VERIFY_WITH_TIMEOUT(mentions.isShown(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(mentions.popup()->isVisible(), 5000);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(mentions.popup()));
    EXPECT_EQ(mentions.rows(), (QStringList{u"Joanna"_s, u"Jonas"_s}));
    // The X keyboard focus stays with the editor's window.
    EXPECT_EQ(focusedXWindow(), widget->winId());
    EXPECT_TRUE(widget->textEdit().hasFocus());
    key(XK_Down);
    QTRY_COMPARE_WITH_TIMEOUT(mentions.selection(), 1, 5000);
    EXPECT_EQ(focusedXWindow(), widget->winId());
    key(XK_Return);
    QTRY_COMPARE_WITH_TIMEOUT(stored(), u"hi @Jonas"_s, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!mentions.popup()->isVisible(), 5000);
    EXPECT_EQ(focusedXWindow(), widget->winId());
}
