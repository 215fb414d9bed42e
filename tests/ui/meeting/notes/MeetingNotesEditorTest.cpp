#include "ui/markdown/MarkdownEditorCoordinator.h"
#include "ui/markdown/MarkdownEditorWidget.h"
#include "ui/markdown/MarkdownTextEdit.h"
#include "ui/meeting/MeetingStyle.h"
#include "ui/meeting/notes/MeetingNotesEditor.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QTextBlock>
#include <QTextLayout>
#include <QTest>
#include <QUndoStack>

#include "support/EventLoop.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

using namespace velm;

namespace {

MeetingNotesEditorInputs notes(const QString& text, const QString& id)
{
    MeetingNotesEditorInputs in;
    in.text = text;
    in.documentId = id;
    return in;
}

void selectAll(MeetingNotesEditor& e)
{
    QTextCursor cursor(e.editor().textEdit().document());
    cursor.select(QTextCursor::Document);
    e.editor().textEdit().setTextCursor(cursor);
}

/// Two notes editors and a plain field in one shown, active window.
struct TwoEditors {
    velmomarkdown::LocalCommandBus bus;
    QWidget window;
    MeetingNotesEditor* a = nullptr;
    MeetingNotesEditor* b = nullptr;
    QLineEdit* field = nullptr;

    TwoEditors()
    {
        auto* layout = new QHBoxLayout(&window);
        a = new MeetingNotesEditor(notes(u"x"_s, u"a"_s), bus);
        b = new MeetingNotesEditor(notes(u"y"_s, u"b"_s), bus);
        field = new QLineEdit;
        layout->addWidget(a);
        layout->addWidget(b);
        layout->addWidget(field);
        window.resize(600, 200);
        window.show();
        window.activateWindow();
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
    EXPECT_FALSE(c.services.bus.applyHeadingRequest.has_value());
    EXPECT_FALSE(c.services.bus.findQuery.has_value());
    EXPECT_DOUBLE_EQ(c.paragraph.lineHeightExtraSpacing, 7);
    EXPECT_DOUBLE_EQ(c.lists.extraLineHeight, 7);
    EXPECT_DOUBLE_EQ(c.headings.fontMultiplier(1), 1.5);
    EXPECT_DOUBLE_EQ(c.checkbox.sizeFromFontHeightFactor, 1.05);
    EXPECT_EQ(c.mention.colorsByName.size(), 1);
    EXPECT_EQ(c.heightBehavior, velmomarkdown::MarkdownEditorConfiguration::HeightBehavior::fitsContent);
    EXPECT_FALSE(c.spellChecking.grammarChecking);

    in.pitch = 10; // a pitch below the font keeps no negative spacing
    EXPECT_DOUBLE_EQ(MeetingNotesEditor::editorConfiguration(in, scope).paragraph.lineHeightExtraSpacing, 0);
    EXPECT_NE(MeetingNotesCommandScope().commandName(u"bold"_s), MeetingNotesCommandScope().commandName(u"bold"_s));
}

TEST(MeetingNotesEditor, KeysReachOnlyTheFocusedEditor)
{
    TwoEditors w;
    selectAll(*w.a);
    selectAll(*w.b);
    w.focus(w.a->editor().textEdit());
    EXPECT_TRUE(MeetingNotesEditor::isNotesEditorFocused());

    QTest::keyClick(&w.a->editor().textEdit(), Qt::Key_B, Qt::ControlModifier);
    EXPECT_TRUE(test::waitUntil([&] { return w.a->inputs().text == u"**x**"_s; }));
    EXPECT_EQ(w.b->inputs().text, u"y"_s);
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
    EXPECT_TRUE(test::waitUntil([&] { return w.b->inputs().text.contains(u"- [x] "_s, Qt::CaseInsensitive); }));

    // In a plain field the editors' keys do nothing to them.
    w.focus(*w.field);
    EXPECT_FALSE(MeetingNotesEditor::isNotesEditorFocused());
    const QString before = w.b->inputs().text;
    QTest::keyClick(w.field, Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(w.b->inputs().text, before);
    EXPECT_EQ(w.a->inputs().text, u"**x**"_s);
}

TEST(MeetingNotesEditor, ReadOnlyEditorsIgnoreTheCommands)
{
    TwoEditors w;
    MeetingNotesEditorInputs in = w.a->inputs();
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
    for (const auto& s : steps) {
        SCOPED_TRACE(s.token);
        MeetingNotesEditorInputs in = w.a->inputs();
        in.focusToken = s.token;
        w.a->applyInputs(in);
        if (s.takesFocus)
            EXPECT_TRUE(test::waitUntil([&] { return QApplication::focusWidget() == &w.a->editor().textEdit(); }));
        else
            EXPECT_EQ(QApplication::focusWidget(), w.field);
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
    EXPECT_TRUE(test::waitUntil([&] { return calls == 1; }));
    QTest::mouseClick(w.b->editor().textEdit().viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 1);
}

TEST(MeetingNotesEditor, TextStreamedOntoTheEndFadesInOnlyWhenAsked)
{
    velmomarkdown::LocalCommandBus bus;
    double now = 0;
    MeetingNotesEditorInputs in = notes(u"First line"_s, u"s"_s);
    MeetingNotesEditor editor(in, bus, nullptr, [&now] { return now; });
    const QUndoStack& undo = editor.editor().coordinator().undoStackForCurrentDocument();
    const int undoBefore = undo.count();

    in.text = u"First line\nSecond"_s;
    editor.applyInputs(in);
    EXPECT_EQ(editor.appendedTextFade().fadingCount(), 0); // not asked

    in.fadesAppendedText = true;
    in.text = u"First line\nSecond line\n- [ ] a task"_s;
    editor.applyInputs(in);
    EXPECT_EQ(editor.editor().textEdit().toPlainText(), in.text);
    EXPECT_EQ(editor.appendedTextFade().fadingCount(), 1);
    EXPECT_TRUE(editor.appendedTextFade().isRunning());

    in.text = u"Rewritten"_s; // not an append: nothing new fades
    editor.applyInputs(in);
    EXPECT_EQ(editor.appendedTextFade().fadingCount(), 1);

    now = 0.35;
    editor.appendedTextFade().tick();
    EXPECT_FALSE(editor.appendedTextFade().isRunning());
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
    const QColor ink = MeetingStyle::color(MeetingStyle::Color::completedTaskInk).light;
    // Drawn in the ink: by our layout format, or by the editor's own format.
    const auto inkAt = [&editor, &ink](const QString& word) {
        QTextDocument& doc = *editor.editor().textEdit().document();
        const int at = int(doc.toPlainText().indexOf(word)) + 1;
        const QTextBlock block = doc.findBlock(at);
        for (const QTextLayout::FormatRange& r : block.layout()->formats()) {
            if (at - block.position() >= r.start && at - block.position() < r.start + r.length &&
                r.format.foreground().color() == ink)
                return true;
        }
        QTextCursor c(&doc);
        c.setPosition(at);
        return c.charFormat().fontStrikeOut() && c.charFormat().foreground().color() == ink;
    };
    EXPECT_TRUE(inkAt(u"shipped"_s));
    EXPECT_FALSE(inkAt(u"open"_s));

    in.text = u"~~gone~~ kept"_s;
    in.documentId = u"ink3"_s;
    editor.applyInputs(in);
    EXPECT_TRUE(inkAt(u"gone"_s));
    EXPECT_FALSE(inkAt(u"kept"_s));
}
