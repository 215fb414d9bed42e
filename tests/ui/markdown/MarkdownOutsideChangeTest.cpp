// Text the owner replaces while its document is shown (a speaker rename,
// streamed notes) against the editor's undo history: undo and redo only ever
// bring back text the user had.
#include "ui/markdown/MarkdownEditorCoordinator.h"
#include "ui/markdown/MarkdownEditorWidget.h"
#include "ui/markdown/MarkdownTextEdit.h"

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QSet>
#include <QTest>
#include <QUndoStack>

#include <functional>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;
using namespace velm;

namespace {

using Change = std::function<QString(const QString&)>;

// One scenario: the text the document opens with, what the user adds, and the owner's
// replacements. The changes run in order and each gets the stored text the one before it left, so
// the three of StreamedAppend grow a single bullet into "- The team agreed on the plan."
struct OutsideCase {
    const char* name;
    QString initial;
    QString typed; // typed at the end, Return included
    std::vector<Change> changes;
};

MarkdownEditorInputs editorInputs(const QString& text)
{
    MarkdownEditorInputs in;
    in.text = text;
    in.documentId = u"notes"_s;
    in.fontName = u"DejaVu Sans"_s;
    in.fontSize = 13;
    return in;
}

class MarkdownOutsideChangeTest : public ::testing::TestWithParam<int> {
protected:
    static void SetUpTestSuite()
    {
        QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
    }

    void SetUp() override
    {
        // Two parameters share one row: half the value picks the case, and an odd value asks for
        // an undo before the change. Parameter 5 gives row 2, WholeTextReplaced, with the undo.
        const OutsideCase& c = cases().at(std::size_t(GetParam() / 2));
        undoneBefore = GetParam() % 2 == 1;
        widget = std::make_unique<MarkdownEditorWidget>(editorInputs(c.initial));
        widget->resize(500, 300);
        widget->show();
        // The opening text counts as text the user had, since undoing all the typing leads back to
        // it.
        remember();
    }

    static const std::vector<OutsideCase>& cases()
    {
        static const std::vector<OutsideCase> all{
            {"RenameLonger", u"@Speaker 2 sends the deck."_s, u" Ask about budget"_s, {[](const QString& t) {
                 // The name stands in the opening text, not in the typed part, so the replacement
                 // still finds it after an undo.
                 return QString(t).replace(u"@Speaker 2"_s, u"@Annabelle Smith"_s);
             }}},
            {"RenameShorter",
             u"- @Speaker 2 owns the launch"_s,
             u"\nThe launch moves to June"_s,
             {[](const QString& t) { return QString(t).replace(u"@Speaker 2"_s, u"@Al"_s); }}},
            {"WholeTextReplaced", u"Draft"_s, u" notes of mine"_s, {[](const QString&) {
                 return u"## Decisions\n- Ship on Friday"_s;
             }}},
            {"StreamedAppend",
             u"## Summary"_s,
             u"\nFirst"_s,
             {[](const QString& t) { return t + u"\n- The team"_s; }, [](const QString& t) { return t + u" agreed"_s; },
              [](const QString& t) { return t + u" on the plan."_s; }}},
        };
        return all;
    }

    QString shown() const { return widget->coordinator().displayText(); }
    void remember()
    {
        had.insert(shown());
        had.insert(widget->inputs().text);
    }
    void press(Qt::KeyboardModifiers modifiers) { QTest::keyClick(&widget->textEdit(), Qt::Key_Z, modifiers); }
    void placeCaretAtEnd()
    {
        QTextCursor cursor(widget->textEdit().document());
        cursor.movePosition(QTextCursor::End);
        widget->textEdit().setTextCursor(cursor);
    }
    // Sends key events one character at a time and records the text after each, because an undo
    // may stop at any point of the typing. The caret is set once, before the first character.
    void type(const QString& text)
    {
        placeCaretAtEnd();
        for (const QChar ch : text) {
            if (ch == u'\n') {
                QTest::keyClick(&widget->textEdit(), Qt::Key_Return);
            } else {
                QTest::keyClicks(&widget->textEdit(), QString(ch));
            }
            remember();
        }
    }
    void replaceFromOutside(const QString& text)
    {
        // Starting from the current inputs keeps the document id and the font, so the text is the
        // sole difference.
        MarkdownEditorInputs in = widget->inputs();
        in.text = text;
        widget->applyInputs(in);
        remember();
    }
    void expectTextTheUserHad(const std::string& step) const
    {
        EXPECT_TRUE(had.contains(shown())) << step << ": shown \"" << shown().toStdString() << '"';
        EXPECT_TRUE(had.contains(widget->inputs().text))
            << step << ": stored \"" << widget->inputs().text.toStdString() << '"';
        // Two remembered texts could still differ from each other, so the stored and the shown one
        // are also compared directly.
        EXPECT_EQ(widget->inputs().text, shown()) << step;
    }

    std::unique_ptr<MarkdownEditorWidget> widget;
    QSet<QString> had;
    bool undoneBefore = false;
};

std::string caseName(const ::testing::TestParamInfo<int>& info)
{
    // The names follow the order of cases(), and at() throws if a row has no name. Parameter 3
    // gives "RenameShorterAfterAnUndo".
    const auto& all = std::vector<const char*>{"RenameLonger", "RenameShorter", "WholeTextReplaced", "StreamedAppend"};
    return std::string(all.at(std::size_t(info.param / 2))) + (info.param % 2 ? "AfterAnUndo" : "");
}

// The range leaves out its end, so 0 to 7 cover four rows in two variants. A fifth row needs 10
// here and a name in caseName.
INSTANTIATE_TEST_SUITE_P(Changes, MarkdownOutsideChangeTest, ::testing::Range(0, 8), caseName);

TEST_P(MarkdownOutsideChangeTest, UndoAndRedoOnlyBringBackTextTheUserHad)
{
    const OutsideCase& c = cases().at(std::size_t(GetParam() / 2));
    type(c.typed);
    const QString typed = shown();
    // The owner's echo of the user's own text is no outside change.
    replaceFromOutside(widget->inputs().text);
    // Without any history to lose, the steps below would pass and prove nothing.
    ASSERT_TRUE(widget->coordinator().undoStackForCurrentDocument().canUndo());
    // The undo leaves a redo entry waiting, which must not come back after the change either.
    if (undoneBefore) {
        press(Qt::ControlModifier);
        remember();
    }
    for (const Change& change : c.changes) {
        replaceFromOutside(change(widget->inputs().text));
    }
    const QString outside = shown();
    ASSERT_NE(outside, typed);

    // The keys deliberately go further than the history should: once it is empty, each press has
    // to leave the text alone.
    const std::vector<std::pair<const char*, Qt::KeyboardModifiers>> steps{
        {"undo", Qt::ControlModifier},
        {"undo", Qt::ControlModifier},
        {"redo", Qt::ControlModifier | Qt::ShiftModifier},
        {"redo", Qt::ControlModifier | Qt::ShiftModifier},
        {"undo", Qt::ControlModifier},
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        press(steps[i].second);
        expectTextTheUserHad(std::to_string(i) + " " + steps[i].first);
    }
    // The history before the change is gone: nothing to undo into it.
    EXPECT_EQ(shown(), outside);

    // Typing after it undoes back to the changed text, and no further.
    type(u"!"_s);
    EXPECT_EQ(shown(), outside + u"!"_s);
    press(Qt::ControlModifier);
    EXPECT_EQ(shown(), outside);
    EXPECT_EQ(widget->inputs().text, outside);
    // A second undo finds nothing left, as the "!" is the single entry since the change.
    press(Qt::ControlModifier);
    EXPECT_EQ(shown(), outside);
    press(Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(shown(), outside + u"!"_s);
}

} // namespace
