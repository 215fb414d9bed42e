// Markdown typed with real key events, one character after another, as a
// user types it: the text that results and how its blocks are shown.
#include "ui/markdown/MarkdownEditorCoordinator.h"
#include "ui/markdown/MarkdownEditorWidget.h"
#include "ui/markdown/MarkdownFormatKeys.h"
#include "ui/markdown/MarkdownTextEdit.h"

#include "velmomarkdown/MarkdownToken.h"

#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QFontDatabase>
#include <QTest>
#include <QTextBlock>

#include <memory>

using namespace Qt::StringLiterals;
using namespace velm;
using namespace velmomarkdown;

namespace {

// Tests build their own widget with make(), send it keys with type() and compare what shown()
// returns. The font is loaded once for the whole suite.
class MarkdownTypingTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
    }

    // A new cursor stands at the start of the document, so it is moved to the end, where typing
    // goes on after any text given. The caller owns the widget.
    std::unique_ptr<MarkdownEditorWidget> make(const QString& text = {})
    {
        MarkdownEditorInputs in;
        in.text = text;
        in.documentId = u"typed"_s;
        in.fontName = u"DejaVu Sans"_s;
        in.fontSize = 13;
        auto widget = std::make_unique<MarkdownEditorWidget>(in);
        widget->resize(600, 400);
        widget->show();
        QTextCursor cursor(widget->textEdit().document());
        cursor.movePosition(QTextCursor::End);
        widget->textEdit().setTextCursor(cursor);
        return widget;
    }

    // One key event per character; a line feed is the Return key.
    static void type(MarkdownEditorWidget& widget, const QString& text)
    {
        // Text set as a whole would pass by the key handling under test, which closes brackets and
        // continues lists as the keys arrive.
        for (const QChar ch : text) {
            if (ch == u'\n') {
                QTest::keyClick(&widget.textEdit(), Qt::Key_Return);
            } else {
                QTest::keyClicks(&widget.textEdit(), QString(ch));
            }
        }
    }
    static QString shown(MarkdownEditorWidget& widget) { return widget.coordinator().displayText(); }
};

// A typed closing bracket must replace the pending one: "f(g(x))" would otherwise end with
// brackets left over. Return must not take pending closings to the next line, while a list marker
// is still repeated there, as in "- see [notes](u)" followed by "- next".
TEST_F(MarkdownTypingTest, ClosingBracketsAreTypedOverAndNeverCarriedDown)
{
    const struct {
        QString typed;
        QString expected;
    } cases[] = {
        {u"[the board](url)"_s, u"[the board](url)"_s},
        {u"See [the board](url)\nnext"_s, u"See [the board](url)\nnext"_s},
        {u"[[Weekly sync]] done"_s, u"[[Weekly sync]] done"_s},
        {u"f(g(x)) and {a}"_s, u"f(g(x)) and {a}"_s},
        {u"- see [notes](u)\nnext"_s, u"- see [notes](u)\n- next"_s},
        // Return with the closings still pending leaves them out.
        {u"(unfinished\nline"_s, u"(unfinished\nline"_s},
        {u"- [link\nnext"_s, u"- [link\n- next"_s},
        // A closing character the user types without an opening is typed.
        {u"a) b]"_s, u"a) b]"_s},
    };
    for (const auto& c : cases) {
        // A new widget for each case, so closings still pending in one cannot reach the next.
        auto widget = make();
        type(*widget, c.typed);
        EXPECT_EQ(shown(*widget).toStdString(), c.expected.toStdString()) << c.typed.toStdString();
        // The text handed back through the inputs must agree with the shown one, not just look
        // right on screen.
        EXPECT_EQ(widget->inputs().text, shown(*widget)) << c.typed.toStdString();
    }
}

} // namespace

namespace {

// Looks through the block's fragments for the checkbox property. Its presence counts, not its
// value, so ticked and empty boxes both give true; a block without fragments gives false.
bool showsCheckBox(const QTextBlock& block)
{
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        if (MarkdownFormat::boolValue(it.fragment().charFormat(), MarkdownProperty::taskCheckbox).has_value()) {
            return true;
        }
    }
    return false;
}

// Return supplies the marker of the next item, so "[ ] second" typed after "1. first" becomes "2.
// [ ] second". After a task item it supplies the box as well, and the typed text is just "second".
TEST_F(MarkdownTypingTest, ATaskBoxTypedInAContinuedListIsACheckBoxAsAtTheStart)
{
    const struct {
        QString typed;
        QString expected;
    } cases[] = {
        {u"- [ ] first"_s, u"- [ ] first"_s},
        {u"- first\n[ ] second"_s, u"- first\n- [ ] second"_s},
        {u"* first\n[ ] second"_s, u"* first\n* [ ] second"_s},
        {u"1. first\n[ ] second"_s, u"1. first\n2. [ ] second"_s},
        {u"- [ ] first\nsecond"_s, u"- [ ] first\n- [ ] second"_s},
    };
    for (const auto& c : cases) {
        auto widget = make();
        type(*widget, c.typed);
        EXPECT_EQ(shown(*widget).toStdString(), c.expected.toStdString()) << c.typed.toStdString();
        const QTextBlock last = widget->textEdit().document()->lastBlock();
        EXPECT_TRUE(showsCheckBox(last)) << c.typed.toStdString() << ": the caret on its line";
        // Moving the caret off the line can change how the line is styled, so the box is looked
        // for again. In the one-line case there is no line above, and the check repeats on the
        // same line.
        QTest::keyClick(&widget->textEdit(), Qt::Key_Up);
        // The last block is fetched anew, after the key has been handled.
        EXPECT_TRUE(showsCheckBox(widget->textEdit().document()->lastBlock()))
            << c.typed.toStdString() << ": the caret on the line above";
    }
}

} // namespace
