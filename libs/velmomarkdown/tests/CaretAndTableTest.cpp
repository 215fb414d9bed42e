/*
 * Checks two sets of static functions against literal texts: caret queries, which take a caret
 * offset and a text and return the marker around it, and the table parser, which turns lines into
 * header, alignments and rows. Ranges are a start and a length in UTF-16 units, counted from the
 * start of the whole text, and an empty optional means that nothing was found. Most tests loop
 * over a table of cases, so a new rule usually needs just a new row.
 */
#include "velmomarkdown/CaretQueries.h"
#include "velmomarkdown/TableParser.h"

#include <gtest/gtest.h>

using namespace velmomarkdown;

namespace {

// Both ranges may be set in one row: "-    [x] word" at caret 0 expects a bullet and a checkbox.
struct CaretCase {
    const char16_t* text;
    int caret;
    std::optional<TextRange> bullet;
    std::optional<TextRange> checkbox;
};

TEST(CaretQueries, BulletAndCheckboxTable)
{
    const std::optional<TextRange> none;
    // The two queries treat their end differently. The checkbox of "- [ ] word" is {0, 5} and
    // still answers at caret 5, while the bullet {0, 2} of "- word" no longer answers at caret 2.
    // Carets outside the text, -1 and 99, find nothing.
    const CaretCase cases[] = {
        {u"- word", 0, TextRange{0, 2}, none},
        {u"- word", 2, none, none},
        {u"  - word", 1, none, none},
        {u"  - word", 2, TextRange{2, 2}, none},
        {u"- [ ] word", 0, none, TextRange{0, 5}},
        {u"- [ ] word", 5, none, TextRange{0, 5}},
        {u"- [ ] word", 6, none, none},
        {u"1. [x] word", 3, none, TextRange{0, 6}},
        {u"\u2022 word", 0, none, none},
        {u"\u2022 [ ] word", 0, none, TextRange{0, 5}},
        {u"-\tword", 0, TextRange{0, 2}, none},
        {u"12345. [ ] word", 0, none, TextRange{0, 10}},
        {u"-    [x] word", 0, TextRange{0, 4}, TextRange{0, 8}},
        {u"-    [x]", 0, TextRange{0, 4}, none},
        {u"- a\n- b", -1, none, none},
        {u"x\n- b", 99, none, none},
    };
    for (const CaretCase& c : cases) {
        EXPECT_EQ(CaretQueries::bulletMarkerRange(c.caret, c.text), c.bullet)
            << QString::fromUtf16(c.text).toStdString() << c.caret;
        EXPECT_EQ(CaretQueries::taskCheckboxRange(c.caret, c.text), c.checkbox)
            << QString::fromUtf16(c.text).toStdString() << c.caret;
    }
    // The caret is on the second line, and the range starts at 2 in the text, not at 0 in the
    // line.
    EXPECT_EQ(CaretQueries::bulletMarkerRange(3, u"a\n- b"), (TextRange{2, 2}));
}

TEST(CaretQueries, ThematicBreakTable)
{
    // The query below uses caret 1 for each row, so a text here needs at least one unit before
    // that caret on its line.
    const std::pair<const char16_t*, bool> cases[] = {
        {u"***\n", true}, {u"  ___  ", true}, {u"- - -", false}, {u"--", false}, {u"---\r\n", true},
    };
    for (const auto& [text, isBreak] : cases) {
        EXPECT_EQ(CaretQueries::thematicBreakLineRange(1, text).has_value(), isBreak)
            << QString::fromUtf16(text).toStdString();
    }
    // A rule on the next line does not count. On the line itself, {2, 4} covers the three stars
    // and the line break.
    EXPECT_EQ(CaretQueries::thematicBreakLineRange(0, u"a\n***\nb"), std::nullopt);
    EXPECT_EQ(CaretQueries::thematicBreakLineRange(3, u"a\n***\nb"), (TextRange{2, 4}));
}

// Looked at on every caret move: a caret inside a long paragraph is answered
// from its neighbours, the lines after it as before.
TEST(CaretQueries, AfterALongParagraphTheLinesStillAnswer)
{
    const QString paragraph = QStringLiteral("words ").repeated(200'000);
    const QString text = paragraph + QStringLiteral("\n- [x] task\n  ---  \n-*");
    // The 1 steps over the line break, so this is the offset of the dash in "- [x] task".
    const int task = int(paragraph.size()) + 1;
    // The last two carets are the paragraph's final unit and its line break, the places closest to
    // the task line.
    for (const int caret : {0, 3, 6, task - 2, task - 1}) {
        EXPECT_EQ(CaretQueries::taskCheckboxRange(caret, text), std::nullopt) << caret;
        EXPECT_EQ(CaretQueries::thematicBreakLineRange(caret, text), std::nullopt) << caret;
    }
    EXPECT_EQ(CaretQueries::taskCheckboxRange(task + 3, text), (TextRange{task, 5}));
    EXPECT_EQ(CaretQueries::taskCheckboxRange(task + 6, text), std::nullopt);
    // "- [x] task" and its line break are 11 units. The rule line is 2 + 3 + 2 units and a break,
    // which gives the length 8 below.
    const int rule = task + 11;
    EXPECT_EQ(CaretQueries::thematicBreakLineRange(rule + 4, text), (TextRange{rule, 8}));
    EXPECT_EQ(CaretQueries::thematicBreakLineRange(rule + 9, text), std::nullopt) << "two units are no rule";
    // A long task: its checkbox is found without its whole line.
    const QString longTask = QStringLiteral("- [x] ") + paragraph;
    EXPECT_EQ(CaretQueries::taskCheckboxRange(0, longTask), (TextRange{0, 5}));
    EXPECT_EQ(CaretQueries::taskCheckboxRange(5, longTask), (TextRange{0, 5}));
    // A box with nothing after it on its line is no checkbox, even with the caret at its end.
    // Offset 7 is the start of the second line, since CRLF takes two units.
    EXPECT_EQ(CaretQueries::taskCheckboxRange(5, QStringLiteral("- [x]\r\n- [ ] b")), std::nullopt);
    EXPECT_EQ(CaretQueries::taskCheckboxRange(6, QStringLiteral("- [x]\r\n- [ ] b")), std::nullopt);
    EXPECT_EQ(CaretQueries::taskCheckboxRange(9, QStringLiteral("- [x]\r\n- [ ] b")), (TextRange{7, 5}));
}

TEST(CaretQueries, LoneSurrogatesGetAnAnswer)
{
    QString text = QStringLiteral("- ");
    text += QChar(char16_t(0xD800));
    text += QStringLiteral(" [x]\n");
    // The unpaired unit stands between the marker and "[x]", so the line is a plain bullet and has
    // no checkbox.
    EXPECT_EQ(CaretQueries::bulletMarkerRange(0, text), (TextRange{0, 2}));
    EXPECT_EQ(CaretQueries::taskCheckboxRange(0, text), std::nullopt);
}

TEST(TableParser, ParsingTable)
{
    using A = TableAlignment;
    // The body row has three cells for two columns, and the third is dropped.
    const auto t1 = TableParser::parseTable(u"| a | b |\n|---|:-:|\n| 1 | 2 | 3 |\n");
    ASSERT_TRUE(t1);
    EXPECT_EQ(t1->alignments, (std::vector<A>{A::left, A::center}));
    EXPECT_EQ(t1->rows, (std::vector<QStringList>{{"1", "2"}}));
    const auto t2 = TableParser::parseTable(u"| a | b |\n|---|---|---|\n");
    // A separator wider than the header adds empty header cells. In the reverse case below, the
    // missing alignment becomes left.
    EXPECT_EQ(t2->header, (QStringList{"a", "b", ""}));
    const auto t3 = TableParser::parseTable(u"| a | b | c |\n|---|---|\n");
    EXPECT_EQ(t3->alignments, (std::vector<A>{A::left, A::left, A::left}));
    // A backslash does not protect a pipe: the cell is split there and keeps the backslash.
    EXPECT_EQ(TableParser::tableCells(u"| a \\| b |"), (QStringList{"a \\", "b"}));
    // One pipe is taken off at each end, which leaves "| w |" and so an empty cell on both sides.
    EXPECT_EQ(TableParser::tableCells(u"|| w ||"), (QStringList{"", "w", ""}));
    EXPECT_EQ(TableParser::tableCells(u"|"), (QStringList{""}));
    EXPECT_EQ(TableParser::tableCells(u" plain  text "), (QStringList{"plain  text"}));
    // Cells that are no proper separator count as left. A single ":" both starts and ends with a
    // colon, so it is center.
    EXPECT_EQ(TableParser::tableAlignments(u"|---|:--|  |x|:-:|:|--:|"),
              (std::vector<A>{A::left, A::left, A::left, A::left, A::center, A::center, A::right}));
    // The blank line between header and separator is skipped, and one dash is enough for a
    // separator cell.
    const auto t4 = TableParser::parseTable(u"| a |\n   \n|:-|\n");
    ASSERT_TRUE(t4);
    EXPECT_TRUE(t4->rows.empty());
    EXPECT_FALSE(TableParser::parseTable(u"| a |\n"));
    EXPECT_EQ(TableParser::parseTable(u"| a |\r\n|--:|\r\n| x |")->rows.size(), 1u);
}

} // namespace
