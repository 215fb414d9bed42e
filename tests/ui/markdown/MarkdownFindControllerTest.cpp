/*
 * Tests find in the markdown editor, first as a plain text search and then through a shown widget
 * driven over a command bus. A posted query or list of ranges turns into marks in the text edit's
 * find layer, and the match count comes back on the bus as a results message. The fixture reads
 * both ends: the counts it observed and the marks with their colours.
 */
#include "ui/markdown/MarkdownEditorWidget.h"
#include "ui/markdown/MarkdownFindController.h"
#include "ui/markdown/MarkdownTextEdit.h"

#include <gtest/gtest.h>

#include <QScrollBar>
#include <QTextBlock>

using namespace Qt::StringLiterals;

using namespace velm;
using namespace velmomarkdown;

namespace {

TEST(MarkdownFindController, MatchesIgnoreCaseAndAccentsAndNeverOverlap)
{
    struct Case {
        QString text;
        QString query;
        std::vector<TextRange> expected;
    };
    const std::vector<Case> cases{
        {u"\u00C1bab"_s, u"ab"_s, {{0, 2}, {2, 2}}},
        {u"aaaa"_s, u"aa"_s, {{0, 2}, {2, 2}}},
        {u"Cafe\u0301 caf\u00E9"_s, u"CAFE"_s, {{0, 5}, {6, 4}}},
        {u"a\U0001F600b a\U0001F600b"_s, u"\U0001F600b"_s, {{1, 3}, {6, 3}}},
        {u"(x+y)*"_s, u"+y)*"_s, {{2, 4}}},
        {u"text"_s, QString(), {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MarkdownFindController::matches(c.text, c.query), c.expected) << c.text.toStdString();
    }
}

class FindOverTheBus : public ::testing::Test {
protected:
    void SetUp() override
    {
        MarkdownEditorInputs in;
        QStringList lines;
        for (int i = 0; i < 80; ++i) {
            // One needle per line, so a match's index equals its line number, and match 60 falls
            // on the line that also has a styled highlight.
            lines << (i == 60 ? u"the needle is ==marked== here"_s : u"line %1 with a needle"_s.arg(i));
        }
        in.text = lines.join(u'\n');
        in.documentId = u"a"_s;
        in.fontName = u"DejaVu Sans"_s;
        in.commandBus = &bus;
        MarkdownEditorBus& names = in.configuration.services.bus;
        names.findQuery = u"find.query"_s;
        names.findResults = u"find.results"_s;
        names.findClearHighlights = u"find.clear"_s;
        names.findScrollToRange = u"find.scroll"_s;
        in.configuration.theme.findMatchHighlight = ThemeColor::fixed(QColor(255, 255, 0));
        // Must differ from the other match colour: currentMark() tells the current match by this
        // value alone.
        in.configuration.theme.findCurrentMatchHighlight = ThemeColor::fixed(QColor(255, 128, 0));
        widget = std::make_unique<MarkdownEditorWidget>(in);
        widget->resize(500, 300);
        widget->show();
        bus.observe(u"find.results"_s, [this](const QVariantMap& info) { counts.push_back(info.value(u"count"_s).toInt()); });
    }

    const QList<QTextEdit::ExtraSelection>& marks() const
    {
        return widget->textEdit().marks(MarkdownTextEdit::MarkLayer::find);
    }
    int currentMark() const
    {
        for (int i = 0; i < marks().size(); ++i) {
            if (marks()[i].format.background().color() == QColor(255, 128, 0)) {
                return i;
            }
        }
        return -1;
    }
    bool highlightBackgroundPresent() const
    {
        // Looks at the formats stored in the document, not at the find marks, so it tells whether
        // the text's own styling survived.
        const QTextBlock block = widget->textEdit().document()->findBlockByNumber(60);
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().text().contains(u"marked"_s)) {
                return it.fragment().charFormat().hasProperty(QTextFormat::BackgroundBrush);
            }
        }
        return false;
    }

    // Declared before the widget, which holds a pointer to it, so that it is destroyed after the
    // widget.
    LocalCommandBus bus;
    std::unique_ptr<MarkdownEditorWidget> widget;
    std::vector<int> counts;
};

TEST_F(FindOverTheBus, CountsMarksTheCurrentMatchAndBringsItIntoView)
{
    ASSERT_TRUE(highlightBackgroundPresent());
    bus.post(u"find.query"_s, {{u"query"_s, u"NEEDLE"_s}, {u"currentIndex"_s, 60}});
    ASSERT_EQ(counts, std::vector<int>{80});
    ASSERT_EQ(marks().size(), 80);
    EXPECT_EQ(currentMark(), 60);
    // The current match is on screen.
    const QTextCursor current = marks()[60].cursor;
    const QRect caret = widget->textEdit().cursorRect(current);
    // The caret rectangle is relative to the text edit's viewport, while the scroll bar belongs to
    // the outer widget; both are compared in the container's coordinates.
    const QPoint inContainer = widget->textEdit().viewport()->mapTo(widget->container(), caret.topLeft());
    const int top = widget->verticalScrollBar()->value();
    EXPECT_GE(inContainer.y(), top);
    EXPECT_LE(inContainer.y() + caret.height(), top + widget->viewport()->height());

    // Past the end clamps to the last; an empty query clears and counts 0.
    bus.post(u"find.query"_s, {{u"query"_s, u"needle"_s}, {u"currentIndex"_s, 700}});
    EXPECT_EQ(currentMark(), 79);
    bus.post(u"find.query"_s, {{u"query"_s, QString()}});
    EXPECT_EQ(counts.back(), 0);
    EXPECT_TRUE(marks().isEmpty());
    // A query of another type does nothing.
    bus.post(u"find.query"_s, {{u"query"_s, 5}});
    // The three counts are 80, 80 and 0; the number sent as a query adds none.
    EXPECT_EQ(counts.size(), 3u);
}

TEST_F(FindOverTheBus, ShowingAnIndexOutOfRangeMarksAllAndClearingKeepsStyledBackgrounds)
{
    const QVariantList ranges{QVariant::fromValue(TextRange{0, 4}), QVariant::fromValue(TextRange{10, 2})};
    // Unlike a query's index, 5 is not clamped to the last of the two ranges: both are marked and
    // neither is current.
    bus.post(u"find.scroll"_s, {{u"currentIndex"_s, 5}, {u"allRanges"_s, ranges}});
    EXPECT_EQ(marks().size(), 2);
    EXPECT_EQ(currentMark(), -1);

    bus.post(u"find.query"_s, {{u"query"_s, u"marked"_s}});
    ASSERT_EQ(marks().size(), 1);
    // Moves off the place the query scrolled to, so a clear that scrolled back to the match would
    // show.
    widget->verticalScrollBar()->setValue(widget->verticalScrollBar()->value() + 7);
    // Read back because setValue() limits the value to the bar's range.
    const int scrolled = widget->verticalScrollBar()->value();
    bus.post(u"find.clear"_s, {});
    EXPECT_TRUE(marks().isEmpty());
    EXPECT_TRUE(highlightBackgroundPresent());
    EXPECT_EQ(widget->verticalScrollBar()->value(), scrolled);
}

} // namespace
