/*
 * Drives whole notes editors in real windows with keys, clicks and new inputs, then compares the
 * stored text, the keyboard focus, the undo stack and what the block layouts draw. Text goes in
 * through `applyInputs()` and typed changes come back through `inputs()`, often only after the
 * event loop has run, so most checks wait for a state instead of reading it at once. Long notes
 * are prepared aside and then swap in another document, so tests of them wait for that before they
 * hold on to a document. Fades run on a clock the test moves itself.
 */
#include "ui/meeting/notes/MeetingNotesEditor.h"
#include "ui/markdown/MarkdownEditorCoordinator.h"
#include "ui/markdown/MarkdownEditorWidget.h"
#include "ui/markdown/MarkdownTextEdit.h"
#include "ui/markdown/SoftParagraphBreaks.h"
#include "ui/meeting/MeetingStyle.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QUndoStack>
#include <QVBoxLayout>

#include "support/EventLoop.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

using namespace velm;

namespace {

// Everything else keeps its default, so handing the result to `applyInputs()` also puts options
// such as `fadesAppendedText` back. To change one thing only, start from the editor's `inputs()`
// instead.
MeetingNotesEditorInputs notes(const QString& text, const QString& id)
{
    MeetingNotesEditorInputs in;
    in.text = text;
    in.documentId = id;
    return in;
}

/// Whether `word` is drawn in `ink`: by a layout format (ours), or by the
/// editor's own character format.
bool drawnIn(QTextDocument& doc, const QString& word, const QColor& ink)
{
    // One past the start of the word serves both lookups below: a layout range has to cover the
    // word's second character, and a cursor's `charFormat()` describes the character before it,
    // which is the first. In "- [x] shipped" the word starts at 6, so this is 7. The word has to
    // be in the text, and its first occurrence is the one looked at.
    const int at = int(doc.toPlainText().indexOf(word)) + 1;
    const QTextBlock block = doc.findBlock(at);
    for (const QTextLayout::FormatRange& r : block.layout()->formats()) {
        if (at - block.position() >= r.start && at - block.position() < r.start + r.length &&
            r.format.foreground().color() == ink)
            return true;
    }
    QTextCursor c(&doc);
    c.setPosition(at);
    // The colour alone is not enough here: the editor's own format has to strike the word through
    // as well.
    return c.charFormat().fontStrikeOut() && c.charFormat().foreground().color() == ink;
}

/// Characters drawn part-transparent by layout formats (a fade under way),
/// leaving out those in the completed ink (a translucent colour of its own).
int fadedCharacters(QTextDocument& doc)
{
    // Both variants of the ink are left out below, so the count does not depend on whether the
    // light or the dark one is in use.
    const MeetingColorPair& ink = MeetingStyle::color(MeetingStyle::Color::completedTaskInk);
    int count = 0;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        for (const QTextLayout::FormatRange& r : block.layout()->formats()) {
            const QColor colour = r.format.foreground().color();
            // A format without a foreground has to be passed over, as its brush says nothing about
            // the drawn colour. The 0.999 leaves room for rounding in the stored alpha.
            if (r.format.hasProperty(QTextFormat::ForegroundBrush) && colour.alphaF() < 0.999 && colour != ink.light &&
                colour != ink.dark)
                count += r.length;
        }
    }
    return count;
}

void sendMouse(QWidget* viewport, QEvent::Type type, QPointF at)
{
    // Qt reports the button that caused an event apart from those held after it: a press has the
    // left button in both, a release only as the cause, and a move here has none, which makes it a
    // hover.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
    QMouseEvent event(type, at, viewport->mapToGlobal(at), button, held, Qt::NoModifier);
    // The event goes straight to the given viewport, whichever widget the window has at that
    // point, so a text edit that is not on screen can be clicked too.
    QCoreApplication::sendEvent(viewport, &event);
}

void selectAll(MeetingNotesEditor& e)
{
    QTextCursor cursor(e.editor().textEdit().document());
    cursor.select(QTextCursor::Document);
    // The cursor above is a separate object: its selection counts for the editor's commands only
    // once it is set on the text edit.
    e.editor().textEdit().setTextCursor(cursor);
}

/// Two notes editors and a plain field in one shown, active window.
struct TwoEditors {
    // Declared before the window, so that it is destroyed after the window and the editors in it,
    // which were given this bus.
    velmomarkdown::LocalCommandBus bus;
    QWidget window;
    MeetingNotesEditor* a = nullptr;
    MeetingNotesEditor* b = nullptr;
    QLineEdit* field = nullptr;

    TwoEditors()
    {
        auto* layout = new QHBoxLayout(&window);
        // Both editors get the same bus on purpose: a command sent by one could reach the other if
        // their names did not differ. The window owns them through its layout, so the pointers are
        // never deleted here.
        a = new MeetingNotesEditor(notes(u"x"_s, u"a"_s), bus);
        b = new MeetingNotesEditor(notes(u"y"_s, u"b"_s), bus);
        field = new QLineEdit;
        layout->addWidget(a);
        layout->addWidget(b);
        layout->addWidget(field);
        window.resize(600, 200);
        window.show();
        window.activateWindow();
        // Activation is up to the window system and takes a while, and a widget becomes the
        // application's focus widget only in an active window. A constructor cannot use the ASSERT
        // macros, so a failure here is recorded and the test goes on.
        EXPECT_TRUE(test::waitUntil([this] { return window.isActiveWindow(); }));
    }
    void focus(QWidget& w)
    {
        w.setFocus(Qt::OtherFocusReason);
        EXPECT_TRUE(test::waitUntil([&] { return QApplication::focusWidget() == &w; }));
    }
};

} // namespace

TEST(MeetingNotesEditor, ConfigurationNamesTheCommandsOfThisEditorOnly)
{
    // The id ends up in the command names in upper case and without its braces.
    const MeetingNotesCommandScope scope(QUuid(u"{0f8fad5b-d9cb-469f-a165-70867728950e}"_s));
    MeetingNotesEditorInputs in = notes({}, u"d"_s);
    in.pitch = 24;
    in.fontSize = 13;
    in.mentionColors = {{u"Ada"_s, QColor(Qt::red)}};
    const auto c = MeetingNotesEditor::editorConfiguration(in, scope);
    const QString prefix = u"MeetingNotes.0F8FAD5B-D9CB-469F-A165-70867728950E."_s;
    EXPECT_EQ(c.services.bus.applyBoldRequest, prefix + u"bold"_s);
    EXPECT_EQ(c.services.bus.applyItalicRequest, prefix + u"italic"_s);
    EXPECT_EQ(c.services.bus.applyTaskListRequest, prefix + u"insertTodo"_s);
    EXPECT_EQ(c.services.bus.applyTaskToggleRequest, prefix + u"toggleTodo"_s);
    // Commands the notes do not offer stay unset in the configuration.
    EXPECT_FALSE(c.services.bus.applyHeadingRequest.has_value());
    EXPECT_FALSE(c.services.bus.findQuery.has_value());
    // The spacing is not simply pitch less font size, which would be 24 - 13 = 11. Paragraphs and
    // lists have to get the same value, or the line pitch would change where a list begins.
    EXPECT_DOUBLE_EQ(c.paragraph.lineHeightExtraSpacing, 7);
    EXPECT_DOUBLE_EQ(c.lists.extraLineHeight, 7);
    EXPECT_DOUBLE_EQ(c.headings.fontMultiplier(1), 1.5);
    EXPECT_DOUBLE_EQ(c.checkbox.sizeFromFontHeightFactor, 1.05);
    EXPECT_EQ(c.mention.colorsByName.size(), 1);
    EXPECT_EQ(c.heightBehavior, velmomarkdown::MarkdownEditorConfiguration::HeightBehavior::fitsContent);
    EXPECT_FALSE(c.spellChecking.grammarChecking);

    in.pitch = 10; // a pitch below the font keeps no negative spacing
    EXPECT_DOUBLE_EQ(MeetingNotesEditor::editorConfiguration(in, scope).paragraph.lineHeightExtraSpacing, 0);
    // Each scope made without an id gets one of its own, which is what keeps two editors on one
    // bus apart.
    EXPECT_NE(MeetingNotesCommandScope().commandName(u"bold"_s), MeetingNotesCommandScope().commandName(u"bold"_s));
}

TEST(MeetingNotesEditor, KeysReachOnlyTheFocusedEditor)
{
    TwoEditors w;
    // Both texts are selected, so a bold command that reached the wrong editor would show there as
    // "**y**".
    selectAll(*w.a);
    selectAll(*w.b);
    w.focus(w.a->editor().textEdit());
    EXPECT_TRUE(MeetingNotesEditor::isNotesEditorFocused());

    QTest::keyClick(&w.a->editor().textEdit(), Qt::Key_B, Qt::ControlModifier);
    EXPECT_TRUE(test::waitUntil([&] { return w.a->inputs().text == u"**x**"_s; }));
    EXPECT_EQ(w.b->inputs().text, u"y"_s);
    // Putting the marks on both sides of the selection is a single step to undo.
    EXPECT_EQ(w.a->editor().coordinator().undoStackForCurrentDocument().count(), 1);

    // Ctrl+Shift+B and Ctrl+Alt+I are not ours: they pass on and change nothing here.
    QTest::keyClick(&w.a->editor().textEdit(), Qt::Key_B, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(&w.a->editor().textEdit(), Qt::Key_I, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(w.a->inputs().text, u"**x**"_s);

    w.focus(w.b->editor().textEdit());
    QTest::keyClick(&w.b->editor().textEdit(), Qt::Key_I, Qt::ControlModifier);
    EXPECT_TRUE(test::waitUntil([&] { return w.b->inputs().text == u"*y*"_s; }));
    EXPECT_EQ(w.a->inputs().text, u"**x**"_s);

    // A to-do at the caret's line, then ticked.
    QTest::keyClick(&w.b->editor().textEdit(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(test::waitUntil([&] { return w.b->inputs().text.contains(u"- [ ] "_s); }));
    QTest::keyClick(&w.b->editor().textEdit(), Qt::Key_Return, Qt::ControlModifier | Qt::ShiftModifier);
    // The mark of a ticked box may be written as x or X.
    EXPECT_TRUE(test::waitUntil([&] { return w.b->inputs().text.contains(u"- [x] "_s, Qt::CaseInsensitive); }));

    // In a plain field the editors' keys do nothing to them.
    w.focus(*w.field);
    // With the focus in a plain field there is no notes editor for the shortcuts to act on, even
    // though both still hold their selection or caret.
    EXPECT_FALSE(MeetingNotesEditor::isNotesEditorFocused());
    const QString before = w.b->inputs().text;
    QTest::keyClick(w.field, Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(w.b->inputs().text, before);
    EXPECT_EQ(w.a->inputs().text, u"**x**"_s);
}

TEST(MeetingNotesEditor, TabIndentsListItemsAndLeavesTheNotesEverywhereElse)
{
    // `leaves` means that the key moves the focus out of the notes and the text stays as it is;
    // otherwise the focus stays and the text becomes `after`. Carets are positions in the whole
    // text: in "ask Ann\n- item" 7 is still the end of the plain line, so Tab leaves, while 8 is
    // the start of the item, so Tab indents it. Shift+Tab is sent as Key_Backtab with Shift, the
    // way Qt delivers it.
    const struct Case {
        const char* what;
        QString text;
        int caret;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        Qt::FocusReason cameBy;
        bool leaves;
        QString after;
    } cases[] = {
        {"Tab on a plain line", u"ask Ann"_s, 3, Qt::Key_Tab, {}, Qt::OtherFocusReason, true, u"ask Ann"_s},
        {"Tab at the start of a plain line over a list",
         u"ask Ann\n- item"_s,
         0,
         Qt::Key_Tab,
         {},
         Qt::OtherFocusReason,
         true,
         u"ask Ann\n- item"_s},
        {"Tab at the end of a plain line over a list",
         u"ask Ann\n- item"_s,
         7,
         Qt::Key_Tab,
         {},
         Qt::OtherFocusReason,
         true,
         u"ask Ann\n- item"_s},
        {"Tab at the start of a list item under a line",
         u"ask Ann\n- item"_s,
         8,
         Qt::Key_Tab,
         {},
         Qt::OtherFocusReason,
         false,
         u"ask Ann\n\t- item"_s},
        {"Tab on a list item", u"- ask Ann"_s, 9, Qt::Key_Tab, {}, Qt::OtherFocusReason, false, u"\t- ask Ann"_s},
        {"Tab on a task",
         u"plan\n- [ ] book"_s,
         15,
         Qt::Key_Tab,
         {},
         Qt::OtherFocusReason,
         false,
         u"plan\n\t- [ ] book"_s},
        {"Shift+Tab on a nested item", u"- a\n\t- b"_s, 8, Qt::Key_Backtab, Qt::ShiftModifier, Qt::OtherFocusReason,
         false, u"- a\n- b"_s},
        {"Shift+Tab on a plain line", u"ask Ann"_s, 3, Qt::Key_Backtab, Qt::ShiftModifier, Qt::OtherFocusReason, true,
         u"ask Ann"_s},
        {"Shift+Tab on a line led by a tab", u"\task"_s, 4, Qt::Key_Backtab, Qt::ShiftModifier, Qt::OtherFocusReason,
         false, u"ask"_s},
        {"Ctrl+Tab on a list item", u"- ask Ann"_s, 9, Qt::Key_Tab, Qt::ControlModifier, Qt::OtherFocusReason, true,
         u"- ask Ann"_s},
        // Walking through the window with Tab never indents what it passes.
        {"Tab after tabbing in", u"- ask Ann"_s, 9, Qt::Key_Tab, {}, Qt::TabFocusReason, true, u"- ask Ann"_s},
        {"Shift+Tab after tabbing in", u"- a\n\t- b"_s, 8, Qt::Key_Backtab, Qt::ShiftModifier, Qt::BacktabFocusReason,
         true, u"- a\n\t- b"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh window for each case, so that neither the text nor the way the focus last came
        // in carries over.
        TwoEditors w;
        MeetingNotesEditorInputs in = w.a->inputs();
        in.text = c.text;
        w.a->applyInputs(in);
        MarkdownTextEdit& edit = w.a->editor().textEdit();
        QTextCursor cursor(edit.document());
        cursor.setPosition(c.caret);
        edit.setTextCursor(cursor);
        // The focus comes in from elsewhere, as it does by Tab or a click.
        w.focus(*w.field);
        // The reason travels with the focus-in event, which Qt sends only when the focus really
        // changes; that is why the field holds it first. The same "- ask Ann" with the caret at 9
        // is indented after OtherFocusReason and left alone after TabFocusReason.
        edit.setFocus(c.cameBy);
        ASSERT_TRUE(test::waitUntil([&] { return QApplication::focusWidget() == &edit; }));

        QTest::keyClick(&edit, c.key, c.modifiers);
        if (c.leaves) {
            EXPECT_TRUE(test::waitUntil([&] {
                QWidget* focus = QApplication::focusWidget();
                // The focus has to leave the notes as a whole: a move to another child of the same
                // editor does not count.
                return focus && focus != &edit && !w.a->isAncestorOf(focus);
            }));
        } else {
            EXPECT_TRUE(test::waitUntil([&] { return w.a->inputs().text == c.after; }))
                << w.a->inputs().text.toStdString();
            EXPECT_EQ(QApplication::focusWidget(), &edit);
        }
        // Checked for both outcomes: where the key leaves, this shows that no tab got into the
        // text on the way out.
        EXPECT_EQ(w.a->inputs().text, c.after);
    }
}

TEST(MeetingNotesEditor, ReadOnlyEditorsIgnoreTheCommands)
{
    TwoEditors w;
    MeetingNotesEditorInputs in = w.a->inputs();
    // Starting from the current inputs keeps text and document id, so being read-only is the only
    // change.
    in.readOnly = true;
    w.a->applyInputs(in);
    selectAll(*w.a);
    w.focus(w.a->editor().textEdit());
    QTest::keyClick(&w.a->editor().textEdit(), Qt::Key_B, Qt::ControlModifier);
    QTest::keyClick(&w.a->editor().textEdit(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(w.a->inputs().text, u"x"_s);
}

TEST(MeetingNotesEditor, FocusTokensAreHonouredOnce)
{
    TwoEditors w;
    w.focus(*w.field);
    const struct {
        int token;
        bool takesFocus;
    } steps[] = {{0, false}, {1, true}, {1, false}, {2, true}, {0, false}, {2, true}};
    // A token takes the focus when it is not 0 and differs from the one before. The second 1 is
    // therefore ignored, and the 0 makes the editor forget the 2, so that the last step is
    // honoured again.
    for (const auto& s : steps) {
        SCOPED_TRACE(s.token);
        MeetingNotesEditorInputs in = w.a->inputs();
        in.focusToken = s.token;
        w.a->applyInputs(in);
        if (s.takesFocus)
            EXPECT_TRUE(test::waitUntil([&] { return QApplication::focusWidget() == &w.a->editor().textEdit(); }));
        else
            EXPECT_EQ(QApplication::focusWidget(), w.field);
        // Each step has to start with the focus elsewhere, or a token that did nothing would look
        // honoured.
        w.focus(*w.field);
    }
}

TEST(MeetingNotesEditor, AClickCallsTheFocusCallbackAfterwards)
{
    TwoEditors w;
    int calls = 0;
    MeetingNotesEditorInputs in = w.a->inputs();
    in.onFocus = [&calls] { ++calls; };
    w.a->applyInputs(in);
    QTest::mouseClick(w.a->editor().textEdit().viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    // The callback may come after the click has been handled, so it is waited for.
    EXPECT_TRUE(test::waitUntil([&] { return calls == 1; }));
    QTest::mouseClick(w.b->editor().textEdit().viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    // Lets a call that is still queued arrive before the count is read again.
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 1);
}

TEST(MeetingNotesEditor, TextStreamedOntoTheEndFadesInOnlyWhenAsked)
{
    velmomarkdown::LocalCommandBus bus;
    double now = 0;
    MeetingNotesEditorInputs in = notes(u"First line"_s, u"s"_s);
    // The last argument replaces the fade's clock; it reads `now` by reference, so `now` has to
    // outlive the editor.
    MeetingNotesEditor editor(in, bus, nullptr, [&now] { return now; });
    const QUndoStack& undo = editor.editor().coordinator().undoStackForCurrentDocument();
    const int undoBefore = undo.count();

    in.text = u"First line\nSecond"_s;
    editor.applyInputs(in);
    EXPECT_EQ(editor.appendedTextFade().fadingCount(), 0); // not asked

    in.fadesAppendedText = true;
    in.text = u"First line\nSecond line\n- [ ] a task"_s;
    // The new text begins with the old one, "First line\nSecond", so only what follows it fades,
    // as one range even though it runs over a line break.
    editor.applyInputs(in);
    EXPECT_EQ(editor.editor().textEdit().toPlainText(), in.text);
    EXPECT_EQ(editor.appendedTextFade().fadingCount(), 1);
    EXPECT_TRUE(editor.appendedTextFade().isRunning());

    in.text = u"Rewritten"_s; // not an append: nothing new fades
    editor.applyInputs(in);
    // The one range left is the earlier one, still running out its time.
    EXPECT_EQ(editor.appendedTextFade().fadingCount(), 1);

    now = 0.35;
    editor.appendedTextFade().tick();
    EXPECT_FALSE(editor.appendedTextFade().isRunning());
    // Text that comes in through the inputs is not the user's edit, so it leaves nothing to undo.
    EXPECT_EQ(undo.count(), undoBefore);
}

TEST(MeetingNotesEditor, DoneTasksAndStruckTextAreDrawnInCompletedInk)
{
    velmomarkdown::LocalCommandBus bus;
    MeetingNotesEditorInputs in = notes(u"- [x] shipped\n- [ ] open\n~~gone~~ kept"_s, u"ink"_s);
    MeetingNotesEditor editor(in, bus);
    in.documentId = u"ink2"_s; // a document switch brings another document, inked as well
    in.text = u"- [ ] open\n- [x] shipped"_s;
    editor.applyInputs(in);
    // The light variant is expected, so the test relies on a light appearance.
    const QColor ink = MeetingStyle::color(MeetingStyle::Color::completedTaskInk).light;
    const auto inkAt = [&editor, &ink](const QString& word) {
        return drawnIn(*editor.editor().textEdit().document(), word, ink);
    };
    // `inkAt` looks up the text edit's document anew on each call, since a change of document id
    // can bring another one.
    EXPECT_TRUE(inkAt(u"shipped"_s));
    EXPECT_FALSE(inkAt(u"open"_s));

    in.text = u"~~gone~~ kept"_s;
    in.documentId = u"ink3"_s;
    editor.applyInputs(in);
    EXPECT_TRUE(inkAt(u"gone"_s));
    EXPECT_FALSE(inkAt(u"kept"_s));
}

// Notes of many thousand lines are inked in turns: the first done task at
// once, the last one once the turns have reached it, and a task done meanwhile
// above where the turns are.
TEST(MeetingNotesEditor, CompletedInkReachesTheEndOfNotesOfManyLines)
{
    velmomarkdown::LocalCommandBus bus;
    // Short of the styling limit: the done tasks are struck through.
    const QString lines = u"- [ ] an open point of the meeting\n"_s.repeated(12'000);
    MeetingNotesEditorInputs in = notes(u"- [x] opening\n"_s + lines + u"- [x] finale"_s, u"inked-lines"_s);
    MeetingNotesEditor editor(in, bus);
    editor.resize(600, 400);
    editor.show();
    const MarkdownEditorCoordinator& c = editor.editor().coordinator();
    ASSERT_TRUE(test::waitUntil([&] { return !c.isPreparingDocument(); }, 60'000));
    const QColor ink = MeetingStyle::color(MeetingStyle::Color::completedTaskInk).light;
    // Taken only after the wait, because the prepared document replaces the one shown at first and
    // a reference from before would point to the wrong one.
    QTextDocument& document = *editor.editor().textEdit().document();
    // The first done task has to be inked by now, without a wait of its own.
    EXPECT_TRUE(drawnIn(document, u"opening"_s, ink));
    EXPECT_TRUE(test::waitUntil([&] { return drawnIn(document, u"finale"_s, ink); }, 60'000))
        << "the last done task never got the completed ink";
}

TEST(MeetingNotesEditor, ADocumentSwitchMovesFadeTaskBoxesAndInkToTheTextEditShown)
{
    velmomarkdown::LocalCommandBus bus;
    double now = 0;
    const QColor ink = MeetingStyle::color(MeetingStyle::Color::completedTaskInk).light;
    const QString first = u"- [ ] parked task\nplain words that run on for a while\nand a few more of them"_s;
    MeetingNotesEditorInputs in = notes(first, u"a"_s);
    in.fadesAppendedText = true;
    MeetingNotesEditor editor(in, bus, nullptr, [&now] { return now; });
    editor.resize(500, 300);
    editor.show();
    // A QPointer turns null if the text edit is deleted, so the check after the switch can tell a
    // kept edit from a destroyed one.
    QPointer<MarkdownTextEdit> parked = &editor.editor().textEdit();
    ASSERT_TRUE(test::waitUntil([&] { return parked->checkboxInteraction().boxes.contains(0); }));
    // Three pixels up and left of the box's corner, thus outside the box itself but close enough
    // to count. It is worked out now, while this edit is the one shown, and used again after the
    // switches.
    const QPointF parkedBeside = parked->checkboxInteraction().boxes.value(0).topLeft() - QPointF(3, 3);
    // Connected after the editor was built, so the list holds switches only: one entry after the
    // change to "b", two after the way back.
    QList<MarkdownTextEdit*> shownEdits;
    QObject::connect(&editor, &MeetingNotesEditor::textEditChanged, &editor,
                     [&shownEdits](MarkdownTextEdit* edit) { shownEdits.push_back(edit); });

    // Another meeting's notes come in their own text edit; the first one's is kept.
    in.documentId = u"b"_s;
    in.text = u"- [ ] open\n- [x] done"_s;
    editor.applyInputs(in);
    MarkdownTextEdit& shown = editor.editor().textEdit();
    ASSERT_TRUE(parked);
    ASSERT_NE(&shown, parked.data());
    EXPECT_EQ(shownEdits, QList<MarkdownTextEdit*>{&shown});
    EXPECT_EQ(editor.appendedTextFade().fadingCount(), 0); // a document coming in is not appended text
    EXPECT_TRUE(drawnIn(*shown.document(), u"done"_s, ink));
    EXPECT_FALSE(drawnIn(*shown.document(), u"open"_s, ink));

    // Text streamed onto the end fades in the shown document only.
    in.text += u"\nstreamed in"_s;
    editor.applyInputs(in);
    EXPECT_EQ(editor.appendedTextFade().fadingCount(), 1);
    EXPECT_GT(fadedCharacters(*shown.document()), 0);
    EXPECT_EQ(fadedCharacters(*parked->document()), 0);

    // The pointing hand and the click just beside a box work on the shown edit.
    ASSERT_TRUE(test::waitUntil([&] { return shown.checkboxInteraction().boxes.contains(0); }));
    const QPointF beside = shown.checkboxInteraction().boxes.value(0).topLeft() - QPointF(3, 3);
    sendMouse(shown.viewport(), QEvent::MouseMove, beside);
    EXPECT_EQ(shown.viewport()->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(shown.viewport(), Qt::LeftButton, {}, beside.toPoint());
    EXPECT_TRUE(test::waitUntil([&] { return editor.inputs().text.startsWith(u"- [x] open"_s); }));
    // Only the click counts as a step: the line streamed in before it came through the inputs.
    EXPECT_EQ(editor.editor().coordinator().undoStackForCurrentDocument().count(), 1);

    // A click beside the kept edit's box reaches nothing of ours: neither document changes.
    const QString shownText = editor.inputs().text;
    sendMouse(parked->viewport(), QEvent::MouseButtonPress, parkedBeside);
    sendMouse(parked->viewport(), QEvent::MouseButtonRelease, parkedBeside);
    // Runs whatever the click may have queued, so that a late change would show in the two checks
    // below.
    QCoreApplication::processEvents();
    EXPECT_EQ(editor.inputs().text, shownText);
    EXPECT_EQ(parked->toPlainText(), first);

    // Back to the first notes, in their kept edit: the fade left behind settles
    // (its text fully drawn), and the first notes fade, ink and toggle again.
    in.documentId = u"a"_s;
    in.text = first;
    editor.applyInputs(in);
    ASSERT_EQ(&editor.editor().textEdit(), parked.data());
    EXPECT_EQ(shownEdits.size(), 2);
    // Coming back ends the fade that was running in the other document. Its formats have to go as
    // well, or its last line would stay part-transparent there.
    EXPECT_EQ(editor.appendedTextFade().fadingCount(), 0);
    EXPECT_EQ(fadedCharacters(*shown.document()), 0);

    in.text = first + u"\n~~gone~~"_s;
    editor.applyInputs(in);
    EXPECT_EQ(editor.appendedTextFade().fadingCount(), 1);
    EXPECT_GT(fadedCharacters(*parked->document()), 0);
    EXPECT_EQ(fadedCharacters(*shown.document()), 0);
    // The struck word gets its ink while the fade still covers it, so neither may replace the
    // other.
    EXPECT_TRUE(drawnIn(*parked->document(), u"gone"_s, ink));
    // The clock has stood at 0 since the start, so this is exactly the end of the fade.
    now = AppendedTextFade::kDuration;
    editor.appendedTextFade().tick();
    EXPECT_EQ(fadedCharacters(*parked->document()), 0);

    ASSERT_TRUE(test::waitUntil([&] { return parked->checkboxInteraction().boxes.contains(0); }));
    QTest::mouseClick(parked->viewport(), Qt::LeftButton, {}, parkedBeside.toPoint());
    EXPECT_TRUE(test::waitUntil([&] { return editor.inputs().text.startsWith(u"- [x] parked task"_s); }));
    // The other notes keep their own tick: the click changed the first notes alone.
    EXPECT_TRUE(shown.toPlainText().startsWith(u"- [x] open"_s));
}

// The notes reach further down than their text: a click in the room below
// the text takes the keyboard there, at the end of the text.
TEST(MeetingNotesEditor, AClickBelowTheTextStartsTypingAtTheEnd)
{
    velmomarkdown::LocalCommandBus bus;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* editor = new MeetingNotesEditor(notes(u"first line"_s, u"a"_s), bus);
    auto* field = new QLineEdit;
    layout->addWidget(field);
    // The stretch gives the editor all spare height, while its text edit is only as tall as its
    // text. That leaves the room below which the click needs.
    layout->addWidget(editor, 1);
    window.resize(500, 600);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(test::waitUntil([&] { return window.isActiveWindow(); }));
    field->setFocus();
    MarkdownTextEdit& edit = editor->editor().textEdit();
    ASSERT_TRUE(test::waitUntil([&] { return edit.isVisible(); }));
    // A point 20 pixels under the text edit's lower edge, turned into the editor's coordinates by
    // way of the screen.
    const QPoint below = editor->mapFromGlobal(edit.mapToGlobal(QPoint(20, edit.height() + 20)));
    ASSERT_LT(below.y(), editor->height()) << "the notes hold no room below their text";
    // The click goes to the widget that lies at that point, as a real one would; `childAt()` gives
    // null where only the editor itself is there.
    QWidget* target = editor->childAt(below);
    QTest::mouseClick(target ? target : editor, Qt::LeftButton, {}, target ? target->mapFrom(editor, below) : below);
    ASSERT_TRUE(test::waitUntil([&] { return edit.hasFocus(); })) << "the click left the keyboard elsewhere";
    // The count includes the end of the last paragraph, so the last caret position is one less: 11
    // - 1 = 10 for "first line".
    EXPECT_EQ(edit.textCursor().position(), edit.document()->characterCount() - 1);
    QTest::keyClicks(&edit, u"!"_s);
    EXPECT_TRUE(test::waitUntil([&] { return editor->inputs().text == u"first line!"_s; }))
        << editor->inputs().text.toStdString();
}

namespace {

/// The tab stops of the body text: one every indent, 24 of them.
QList<QTextOption::Tab> bodyTabStops()
{
    // Stops at 20, 40 and so on up to 480. The lists are compared whole, so a paragraph with fewer
    // stops or another spacing does not match.
    QList<QTextOption::Tab> stops;
    for (int i = 1; i <= 24; ++i)
        stops.append(QTextOption::Tab(i * 20.0, QTextOption::LeftTab));
    return stops;
}

/// The paragraphs laid out with tab stops, by whether they hold a tab.
struct TabbedBlocks {
    int withTab = 0;
    int withoutTab = 0;
    // Stays true when no paragraph with a tab was found, so it says something only together with
    // `withTab`.
    bool tabbedHoldBodyStops = true;
};

TabbedBlocks tabbedBlocks(QTextDocument& document)
{
    TabbedBlocks counts;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // A long note's layout lays a block out when asked for it.
        (void)document.documentLayout()->blockBoundingRect(block);
        const QList<QTextOption::Tab> stops = block.layout()->textOption().tabs();
        // A paragraph that holds a tab but got no stops is passed over too; it shows up as a
        // `withTab` that is too low.
        if (stops.isEmpty())
            continue;
        if (block.text().contains(u'\t')) {
            ++counts.withTab;
            counts.tabbedHoldBodyStops = counts.tabbedHoldBodyStops && stops == bodyTabStops();
        } else {
            ++counts.withoutTab;
        }
    }
    return counts;
}

} // namespace

TEST(MeetingNotesEditor, OnlyParagraphsHoldingATabAreLaidOutWithTabStops)
{
    // A short note is styled on the spot, a long one prepared aside first.
    for (const int lines : {20, 3000}) {
        SCOPED_TRACE(lines);
        velmomarkdown::LocalCommandBus bus;
        const QString text =
            u"a\tb tabbed\n"_s + u"a short line of notes\n"_s.repeated(lines) + u"- a point\nthe last line"_s;
        MeetingNotesEditor editor(notes(text, u"tabs-%1"_s.arg(lines)), bus);
        editor.resize(600, 400);
        editor.show();
        MarkdownTextEdit& edit = editor.editor().textEdit();
        // A long note's prepared document replaces the one shown first.
        ASSERT_TRUE(test::waitUntil(
            [&] {
                const MarkdownEditorCoordinator& c = editor.editor().coordinator();
                // Several things have to be over: the preparation, the laying out and the
                // read-only time. A last paragraph with a height shows that the layout has reached
                // the end.
                return !c.isPreparingDocument() && !c.isLayingOut() && !edit.isReadOnly() &&
                       edit.document()->documentLayout()->blockBoundingRect(edit.document()->lastBlock()).height() > 0;
            },
            60'000));
        QTextDocument& document = *edit.document();
        TabbedBlocks counts = tabbedBlocks(document);
        EXPECT_EQ(counts.withoutTab, 0) << "paragraphs without a tab carry copies of the tab stops";
        EXPECT_EQ(counts.withTab, 1);
        EXPECT_TRUE(counts.tabbedHoldBodyStops);

        // A tab put into a plain line stops where the stored one does.
        QTextCursor cursor(document.findBlockByNumber(2));
        cursor.insertText(u"a\tb"_s);
        // The stops come to an edited paragraph after the edit, so they are waited for.
        ASSERT_TRUE(test::waitUntil([&] { return tabbedBlocks(document).withTab == 2; }));
        counts = tabbedBlocks(document);
        EXPECT_EQ(counts.withoutTab, 0);
        EXPECT_TRUE(counts.tabbedHoldBodyStops);
        const auto xOfB = [&](int blockNumber) {
            QTextCursor at(document.findBlockByNumber(blockNumber));
            // Two on from the paragraph's start, past the "a" and the tab, is the place in front
            // of "b".
            at.setPosition(at.position() + 2);
            return edit.cursorRect(at).x();
        };
        EXPECT_TRUE(test::waitUntil([&] { return xOfB(2) == xOfB(0); })) << xOfB(2) << " vs " << xOfB(0);
        // The first stop lies 20 from the paragraph's start, so "b" has to stand well to the right
        // of it; 15 leaves some room for rounding.
        EXPECT_GT(xOfB(0), edit.cursorRect(QTextCursor(document.findBlockByNumber(0))).x() + 15);
        EXPECT_TRUE(test::waitUntil([&] {
            // The third line of the stored text: the inserted "a\tb" runs straight into the line
            // that was there.
            return editor.editor().coordinator().lastSyncedText().section(u'\n', 2, 2) ==
                   u"a\tba short line of notes"_s;
        })) << "the edit did not reach the stored text";
    }
}

// The review window keeps its notes pane hidden behind the summary: a long
// note given to an editor hidden there is prepared only once it shows,
// never built a second time beside the one on screen and held.
TEST(MeetingNotesEditor, AnEditorHiddenInAWindowNotShownYetPreparesItsLongNoteOnlyOnceShown)
{
    velmomarkdown::LocalCommandBus bus;
    const QString note = u"a short line of notes\n"_s.repeated(3000) + u"the end"_s;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* shown = new MeetingNotesEditor(notes(u"x"_s, u"shown"_s), bus);
    auto* hidden = new MeetingNotesEditor(notes(u"y"_s, u"hidden"_s), bus);
    layout->addWidget(shown);
    layout->addWidget(hidden);
    // Hidden explicitly, so showing the window later does not show this editor along with it.
    hidden->hide();
    shown->applyInputs(notes(note, u"shown"_s));
    hidden->applyInputs(notes(note, u"hidden"_s));
    window.resize(600, 400);
    window.show();
    const auto ready = [&note](MeetingNotesEditor& e) {
        const MarkdownEditorCoordinator& c = e.editor().coordinator();
        // The document's text is read through SoftParagraphBreaks so that it can be compared with
        // the note as it is stored.
        return !c.isPreparingDocument() && !e.editor().textEdit().isReadOnly() &&
               SoftParagraphBreaks::text(*e.editor().textEdit().document()) == note;
    };
    ASSERT_TRUE(test::waitUntil([&] { return ready(*shown); }, 60'000));
    EXPECT_FALSE(hidden->editor().coordinator().holdsPreparedDocument()) << "the hidden editor built the note as well";

    hidden->show();
    EXPECT_TRUE(test::waitUntil([&] { return ready(*hidden); }, 60'000)) << "the note never came in once shown";
    EXPECT_EQ(hidden->editor().coordinator().lastSyncedText(), note);
}

// Two editors of one note in a window: the one on screen is typed into, the
// other, hidden, is given each new text. It keeps no copy of the note it had
// meanwhile, never stores anything of its own, and shows the newest once shown.
TEST(MeetingNotesEditor, AnEditorBehindTheOneTypedIntoLetsGoOfItsLongNoteAndShowsTheNewOneOnceShown)
{
    velmomarkdown::LocalCommandBus bus;
    // Not const, and never changed: at the end its storage tells whether anything else still
    // shares it.
    QString note = u"a short line of notes\n"_s.repeated(3000) + u"the end"_s;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* shown = new MeetingNotesEditor(notes(note, u"same"_s), bus);
    auto* hidden = new MeetingNotesEditor(notes(note, u"same"_s), bus);
    layout->addWidget(shown);
    layout->addWidget(hidden);
    window.resize(600, 400);
    window.show();
    const auto ready = [](MeetingNotesEditor& e, const QString& text) {
        const MarkdownEditorCoordinator& c = e.editor().coordinator();
        return !c.isPreparingDocument() && !e.editor().textEdit().isReadOnly() &&
               SoftParagraphBreaks::text(*e.editor().textEdit().document()) == text;
    };
    ASSERT_TRUE(test::waitUntil([&] { return ready(*shown, note) && ready(*hidden, note); }, 60'000));
    hidden->hide();
    QStringList storedByHidden;
    // Records each text the hidden editor reports as its own change; texts it is only handed must
    // not appear here.
    QObject::connect(hidden, &MeetingNotesEditor::textChanged, [&](const QString& t) { storedByHidden << t; });

    // Typed into twice, each text handed to both as the window's model does.
    MarkdownTextEdit& edit = shown->editor().textEdit();
    edit.setFocus();
    // A new cursor stands at position 0, so each key lands at the start of the text.
    edit.setTextCursor(QTextCursor(edit.document()));
    QString typed = note;
    for (const auto key : {Qt::Key_Q, Qt::Key_W}) {
        const qsizetype before = typed.size();
        QTest::keyClick(&edit, key);
        ASSERT_TRUE(test::waitUntil([&] { return shown->inputs().text.size() == before + 1; }, 20'000));
        // This also lets go of the storage `typed` shared with `note`, which would otherwise spoil
        // the `isDetached()` check below.
        typed = shown->inputs().text;
        shown->applyInputs(notes(typed, u"same"_s));
        hidden->applyInputs(notes(typed, u"same"_s));
        // The hidden editor has been given the newer text but does not show it yet.
        ASSERT_TRUE(hidden->isBehind());
    }
    // QString shares its storage between copies, so being detached means that no editor, input or
    // undo data still holds this very string.
    EXPECT_TRUE(note.isDetached()) << "an editor still holds the note as it was before the keys";
    EXPECT_TRUE(storedByHidden.isEmpty()) << "the hidden editor stored a text of its own";

    hidden->show();
    EXPECT_TRUE(test::waitUntil([&] { return ready(*hidden, typed); }, 60'000)) << "the newest note never came in";
    EXPECT_EQ(hidden->editor().coordinator().lastSyncedText(), typed);
    EXPECT_TRUE(storedByHidden.isEmpty()) << "the editor shown again stored a text of its own";
}

TEST(MeetingNotesEditor, ANoteTypedIntoIsHeldOnceByTheEditorAndItsStoredForm)
{
    // A short note is styled on the spot, a long one prepared aside first.
    for (const int lines : {20, 3000}) {
        SCOPED_TRACE(lines);
        velmomarkdown::LocalCommandBus bus;
        const QString text = u"a short line of notes\n"_s.repeated(lines) + u"- a point\n**the last** line"_s;
        MeetingNotesEditor editor(notes(text, u"held-once-%1"_s.arg(lines)), bus);
        editor.resize(600, 400);
        editor.show();
        MarkdownTextEdit& edit = editor.editor().textEdit();
        const MarkdownEditorCoordinator& coordinator = editor.editor().coordinator();
        ASSERT_TRUE(test::waitUntil([&] { return !coordinator.isPreparingDocument() && !edit.isReadOnly(); }, 60'000));
        edit.setFocus();
        edit.setTextCursor(QTextCursor(edit.document()));
        QTest::keyClick(&edit, Qt::Key_Q);
        ASSERT_TRUE(test::waitUntil([&] { return editor.inputs().text == u"q"_s + text; }, 20'000));
        // The text typed into and what is stored of it: one copy, not two.
        EXPECT_TRUE(coordinator.displayText().isSharedWith(coordinator.lastSyncedText()));
        EXPECT_TRUE(coordinator.displayText().isSharedWith(editor.inputs().text));

        QTest::keyClick(&edit, Qt::Key_Backspace);
        ASSERT_TRUE(test::waitUntil([&] { return editor.inputs().text == text; }, 20'000));
        // Taking the letter back out gives the first text again, and this one too has to be held
        // once.
        EXPECT_TRUE(coordinator.displayText().isSharedWith(editor.inputs().text));
    }
}
