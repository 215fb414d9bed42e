// The editor hands each edit's range to the token rebuild: after typing,
// line splits and joins, pastes and undo, the parse equals a full build of
// the text shown, also when another note was parsed in between.
#include "ui/markdown/MarkdownEditorCoordinator.h"
#include "ui/markdown/MarkdownEditorWidget.h"
#include "ui/markdown/MarkdownTextEdit.h"

#include "support/EventLoop.h"

#include "velmomarkdown/BlockScanner.h"
#include "velmomarkdown/TokenBuilder.h"

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QUndoStack>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;
using namespace velm;
using namespace velmomarkdown;

namespace {

// Fences are rare: an edit near one takes the full scan, which would hide
// a wrong edit range.
QString longNote()
{
    // Each piece ends in a line feed, so whatever follows starts on a new line. The table closes
    // with a blank line as well, which keeps the next piece out of it.
    const QString pieces[] = {
        u"Meeting notes about the *roadmap* and **pricing** with [a link](https://x.y).\n"_s,
        u"\n"_s,
        u"- [ ] follow up with `team` on ==budget==\n"_s,
        u"> a quoted remark ~~struck~~\n"_s,
        u"## Section heading [[Note|p17]]\n"_s,
        u"| a | b |\n|---|---|\n| 1 | 2 |\n\n"_s,
    };
    QString text;
    for (int i = 0; i < 900; ++i) {
        // A fence comes at i = 50, 147 and so on up to 826, nine in all. Otherwise the index walks
        // backwards through the pieces, and i / 6 shifts each round by one: 0, 5, 4, 3, 2, 1, then
        // 1, 0, 5. Neighbours thus vary along the note.
        text += i % 97 == 50 ? u"```js\nconst a = 1;\n```\n"_s : pieces[(i * 5 + i / 6) % 6];
    }
    return text;
}

class MarkdownParseEditsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
    }

    void SetUp() override
    {
        MarkdownEditorInputs in;
        in.text = longNote();
        in.documentId = u"parsed"_s;
        in.fontName = u"DejaVu Sans"_s;
        in.fontSize = 13;
        m_widget = std::make_unique<MarkdownEditorWidget>(in);
        m_widget->resize(600, 400);
        m_widget->show();
        // A long note is prepared off the GUI thread and read-only meanwhile.
        const MarkdownEditorCoordinator& c = coordinator();
        // All three kinds of preparation must end before a test types. If a minute is not enough,
        // the failed assertion in SetUp keeps the test body from running.
        ASSERT_TRUE(test::waitUntil(
            [&] { return !c.isPreparingDocument() && !c.isStylingInSlices() && !c.isLayingOut(); }, 60'000));
    }

    MarkdownEditorCoordinator& coordinator() { return m_widget->coordinator(); }
    MarkdownTextEdit& edit() { return m_widget->textEdit(); }

    // A paragraph break counts as one character in the document, as a line feed does in
    // displayText(), so an index into that text serves as a caret position.
    void caretAt(int position)
    {
        QTextCursor cursor(edit().document());
        cursor.setPosition(position);
        edit().setTextCursor(cursor);
    }

    // Compares the coordinator's text with the document first, since the expected tokens are built
    // from that text. A failed assertion returns from this helper alone, so later steps still run
    // and report under their own names.
    void expectFullParse(const std::string& where)
    {
        const QString text = coordinator().displayText();
        QString shown = edit().document()->toRawText();
        shown.replace(QChar::ParagraphSeparator, u'\n');
        ASSERT_EQ(text, shown) << where;
        // Built from the whole text without any edit range, which makes it the measure for the
        // tokens kept up to date through edits.
        const MarkdownTokens expected = TokenBuilder::buildTokens(BlockScanner::scanBlocks(text), text);
        ASSERT_EQ(coordinator().parsedDocument(text).tokens->toVector(), expected) << where;
    }

    std::unique_ptr<MarkdownEditorWidget> m_widget;
};

TEST_F(MarkdownParseEditsTest, EditsAndUndoGiveTheFullParse)
{
    const QString start = coordinator().displayText();
    expectFullParse("opened");
    // Searching from the halfway point puts the edits amid long stretches of text. The assertion
    // below also stops on -1, which indexOf gives when nothing is found.
    const int middle = int(start.indexOf(u"Meeting notes", int(start.size()) / 2));
    ASSERT_GT(middle, 0);

    struct Step {
        const char* name;
        std::function<void()> act;
    };
    const std::vector<Step> steps = {
        {"type a word",
         [&] {
             // "Meeting " has 8 characters, so the word lands before "notes" and gives "Meeting
             // more notes".
             caretAt(middle + 8);
             QTest::keyClicks(&edit(), u"more "_s);
         }},
        {"split the line", [&] { QTest::keyClick(&edit(), Qt::Key_Return); }},
        {"join it again", [&] { QTest::keyClick(&edit(), Qt::Key_Backspace); }},
        {"type at the very start",
         [&] {
             caretAt(0);
             QTest::keyClicks(&edit(), u"# "_s);
         }},
        {"type at the very end",
         [&] {
             caretAt(int(coordinator().displayText().size()));
             QTest::keyClicks(&edit(), u"end *x*"_s);
         }},
        {"paste several blocks",
         [&] {
             coordinator().userEdit({middle, 0}, u"one\n\n## two\n\n- three\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\n"_s);
         }},
        {"open a fence",
         [&] {
             coordinator().userEdit({middle, 0}, u"```\n"_s);
         }},
        {"replace a run of lines",
         [&] {
             coordinator().programmaticEdit({middle, 400}, u"short"_s, {middle + 5, 0}, u"Replace"_s);
         }},
        {"undo", [&] { coordinator().undoStackForCurrentDocument().undo(); }},
        {"undo again", [&] { coordinator().undoStackForCurrentDocument().undo(); }},
        {"redo", [&] { coordinator().undoStackForCurrentDocument().redo(); }},
    };
    for (const Step& step : steps) {
        step.act();
        expectFullParse(step.name);
        // Another editor's note through the shared cache changes nothing.
        (void)TokenBuilder::sharedMarkdownTokens(u"Another *note*\n\n- with a list\n"_s);
        // One more key edits on top of the tokens the step left, after the shared cache has served
        // another note, so a stale base would show here.
        QTest::keyClicks(&edit(), u"z"_s);
        expectFullParse(std::string(step.name) + ", then a key");
    }
    QUndoStack& undo = coordinator().undoStackForCurrentDocument();
    // The extra keys are undone along with the steps, so an emptied stack must lead back to
    // exactly the opening text.
    while (undo.canUndo()) {
        undo.undo();
    }
    EXPECT_EQ(coordinator().displayText(), start);
    expectFullParse("all undone");
}

} // namespace
