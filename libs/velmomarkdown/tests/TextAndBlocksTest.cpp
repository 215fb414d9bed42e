/*
 * Tests the UTF-16 text helpers and the block scanner. The helper tests check line and paragraph
 * ranges, break detection, character classes and an in-place replace that limits spare storage,
 * partly by trying every offset of a long line. The scanner tests compare block kinds with a
 * table, then hold the cached scan to the full scan after edits. Ranges are a location and a
 * length in UTF-16 units, and a line, paragraph or block includes the terminator that ends it.
 */
#include "velmomarkdown/BlockScanner.h"
#include "velmomarkdown/Utf16Text.h"

#include <gtest/gtest.h>

using namespace velmomarkdown;

namespace {

struct LineCase {
    const char16_t* text;
    int location;
    TextRange line;
    TextRange paragraph;
};

TEST(Utf16Text, LineAndParagraphRangesFollowEveryTerminator)
{
    // The location may lie past the end: 99 in "abc" still gives the whole text. At the very end
    // of "ab" plus a newline, the answer is the empty last line, {3, 0}, and not the line before
    // it.
    const LineCase cases[] = {
        {u"ab\ncd", 1, {0, 3}, {0, 3}},
        {u"ab\ncd", 3, {3, 2}, {3, 2}},
        {u"ab\r\ncd", 2, {0, 4}, {0, 4}},
        {u"ab\r\ncd", 3, {0, 4}, {0, 4}}, // between CR and LF
        {u"ab\rcd", 4, {3, 2}, {3, 2}},
        {u"ab\u2028cd", 4, {3, 2}, {0, 5}}, // a line separator does not end a
                                            // paragraph
        {u"ab\u2029cd", 4, {3, 2}, {3, 2}},
        {u"ab\u0085cd", 0, {0, 3}, {0, 3}},
        {u"ab\n", 3, {3, 0}, {3, 0}},
        {u"", 0, {0, 0}, {0, 0}},
        {u"abc", 99, {0, 3}, {0, 3}},
    };
    for (const LineCase& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(utf16::lineRangeAt(text, c.location), c.line) << text.toStdString() << " @" << c.location;
        EXPECT_EQ(utf16::paragraphRange(text, {c.location, 0}), c.paragraph) << text.toStdString();
    }
    // The range covers "a", the newline and "b", so the result runs on to the end of the second
    // line, which takes in units 0 to 3.
    EXPECT_EQ(utf16::lineRange(u"a\nb\nc", {0, 3}), (TextRange{0, 4}));
}

// Long runs without a terminator are stepped over many units at a time: a
// terminator anywhere in such a run, or just past its ends, is still found.
TEST(Utf16Text, RangesFindATerminatorAtEveryOffsetOfALongLine)
{
    constexpr int kLength = 70;
    for (const char16_t terminator : {u'\n', u'\r', char16_t(0x0085), char16_t(0x2028), char16_t(0x2029)}) {
        const bool endsParagraph = terminator != 0x2028;
        for (int at = 0; at < kLength; ++at) {
            QString text(kLength, u'a');
            text[at] = QChar(terminator);
            // Starts at the text's beginning, on the terminator, just after it, in the middle and
            // at the end, so the search is tried in both directions and over short and long
            // distances.
            for (const int location : {0, at, at + 1, kLength / 2, kLength}) {
                // A terminator belongs to the line it ends, so a location on it still counts as
                // before. With the terminator at 10, locations up to 10 give {0, 11} and later
                // ones {11, 59}.
                const bool before = location <= at;
                const TextRange line = before ? TextRange{0, at + 1} : TextRange{at + 1, kLength - at - 1};
                // U+2028 ends a line but not a paragraph, so the paragraph stays the full 70 units
                // wherever the separator is.
                const TextRange paragraph = endsParagraph ? line : TextRange{0, kLength};
                const std::string where =
                    std::to_string(int(terminator)) + " at " + std::to_string(at) + " from " + std::to_string(location);
                EXPECT_EQ(utf16::lineRange(text, {location, 0}), line) << where;
                EXPECT_EQ(utf16::paragraphRange(text, {location, 0}), paragraph) << where;
            }
        }
    }
    // A CR LF across two runs is one break, from either side.
    for (int at = 12; at < 20; ++at) {
        QString text(40, u'a');
        text[at] = u'\r';
        text[at + 1] = u'\n';
        EXPECT_EQ(utf16::paragraphRange(text, {at + 1, 0}), (TextRange{0, at + 2})) << at;
        EXPECT_EQ(utf16::paragraphRange(text, {at + 2, 0}), (TextRange{at + 2, 40 - at - 2})) << at;
        EXPECT_EQ(utf16::paragraphRange(text, {at + 2, 5}), (TextRange{at + 2, 40 - at - 2})) << at;
    }
}

TEST(Utf16Text, BreaksInEverySixteenUnitsBoundTheLongestRun)
{
    const QString a15(15, u'a');
    // The text is judged in consecutive groups of sixteen units, and a shorter rest at the end is
    // not looked at. The last row is the extreme case: a break in the first unit of one group and
    // in the last unit of the next leaves 30 units between them, and the answer is still true.
    const struct {
        QString text;
        bool breaks;
    } cases[] = {
        {QStringLiteral("words ").repeated(1000), true},
        {QString(), true},
        {a15, true}, // shorter than sixteen: nothing to look at
        {a15 + u' ' + a15 + u'\t' + a15, true},
        {a15 + u' ' + a15 + u'a' + u' ', false},
        {a15 + u'\n' + a15 + u'\r', true},
        {QString(16, u'a') + u' ', false},
        {a15 + QChar(0x3000) + a15 + u' ', false}, // only ASCII breaks count
        {u' ' + QString(30, u'a') + u' ' + a15, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf16::breaksInEverySixteenUnits(c.text), c.breaks) << c.text.toStdString();
        // Checked in one direction, since false does not prove a long run: sixteen letters and a
        // space fail the test although the run is only 16 long.
        if (c.breaks) {
            EXPECT_LE(utf16::longestUnbrokenRun(c.text), utf16::kLongestRunBetweenBreaks) << c.text.toStdString();
        }
    }
}

TEST(Utf16Text, CharacterSets)
{
    EXPECT_TRUE(utf16::isWhitespaceOrNewline(0x00A0));
    EXPECT_TRUE(utf16::isWhitespaceOrNewline(0x2028));
    EXPECT_TRUE(utf16::isWhitespaceOrNewline(0x0085));
    // isWhitespace leaves out line ends, which only isWhitespaceOrNewline accepts.
    EXPECT_FALSE(utf16::isWhitespace(u'\n'));
    EXPECT_TRUE(utf16::isWhitespace(0x3000));
    EXPECT_TRUE(utf16::isAlphanumeric(0x0301)); // combining acute
    EXPECT_TRUE(utf16::isAlphanumeric(0x0663)); // Arabic-Indic three
    EXPECT_FALSE(utf16::isAlphanumeric(u'-'));
    EXPECT_TRUE(utf16::hasNumericProperty(u'7'));
    EXPECT_TRUE(utf16::hasNumericProperty(0x4E09)); // Han three
    EXPECT_TRUE(utf16::hasNumericProperty(0x00BD)); // one half
    EXPECT_FALSE(utf16::hasNumericProperty(u'a'));
    // Both ends lose line separators and no-break spaces as well as ASCII whitespace, while the
    // space inside stays.
    EXPECT_EQ(utf16::trimmed(u" \u2028a b\u00A0\n"), QStringView(u"a b"));
}

TEST(Utf16Text, ALongTextEditedKeepsLittleStorageBeyondItsLength)
{
    // A megabyte note edited as the editor does: first while the saved copy
    // still shares it, then key after key, then a paste.
    const QString note = QStringLiteral("a short line of notes\n").repeated(50'000);
    QString shown = note;
    // QString shares its data until one copy is written to, so the first edit has to detach shown
    // and leave saved and note untouched.
    const QString saved = shown;
    // Receives the same edits through QString's own replace and serves as the reference for the
    // contents.
    QString expected = note;
    struct Edit {
        TextRange range;
        QString replacement;
    };
    // The first edit inserts one unit and the second removes three, which leaves the text two
    // units shorter than note before the typing starts.
    std::vector<Edit> edits = {{{0, 0}, QStringLiteral("q")}, {{5, 3}, QString()}};
    // Typed near the end, where each key moves little of the text.
    for (int i = 0; i < 5000; ++i)
        edits.push_back({{int(note.size()) - 30 + i, 0}, QStringLiteral("w")});
    edits.push_back({{20, 0}, QStringLiteral("pasted ").repeated(20'000)});
    edits.push_back({{int(note.size()) - 10, 10}, QString()});
    for (const Edit& edit : edits) {
        utf16::replaceWithLittleSpare(shown, edit.range, edit.replacement);
        expected.replace(edit.range.location, edit.range.length, edit.replacement);
        // ASSERT stops at the first bad edit, which avoids thousands of follow-on failures from
        // the same cause.
        ASSERT_EQ(shown.size(), expected.size());
        // Capacity counts UTF-16 units. The bound is a fixed amount and not a share of the length,
        // so it holds equally for the single keys and for the paste of 140,000 units.
        ASSERT_LE(shown.capacity(), shown.size() + 8192) << "after an edit at " << edit.range.location;
    }
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(saved, note) << "the shared copy is left as it was";
    // A short text is edited in place, as Qt does.
    QString word = QStringLiteral("note");
    utf16::replaceWithLittleSpare(word, {0, 1}, u"bo");
    EXPECT_EQ(word, QStringLiteral("boote"));
}

struct BlockCase {
    const char16_t* text;
    std::vector<BlockKind> kinds;
};

using K = BlockKind;

TEST(BlockScanner, FullScanTable)
{
    // Several rows settle which rule wins. "- - -" is a list and not a thematic break, and a line
    // of dashes under text is a break and not a heading. Three leading spaces are allowed before a
    // heading or quote, four are not, and a fence allows none. A list number of ten digits is
    // refused. An unclosed fence still runs to the end of the text, whereas an unclosed $$ falls
    // back to a paragraph.
    const BlockCase cases[] = {
        {u"a\n\nb", {K::paragraph, K::blank, K::paragraph}},
        {u"```\ncode\n", {K::fencedCode}},
        {u" ```\ncode", {K::paragraph}},
        {u"- - -\n", {K::list}},
        {u"***\n", {K::thematicBreak}},
        {u"+++\n", {K::paragraph}},
        {u"#word\n", {K::paragraph}},
        {u"###\n", {K::paragraph}},
        {u"####### x\n", {K::paragraph}},
        {u"   # x\n", {K::heading}},
        {u"    > x\n", {K::paragraph}},
        {u"   > x\n", {K::blockquote}},
        {u"1234567890. x\n", {K::paragraph}},
        {u"3) x\n", {K::list}},
        {u"\u0663. x\n", {K::list}},
        {u"| a |\n| |\n", {K::table}},
        {u"| a |\ntext\n", {K::paragraph}},
        {u"p\n| a |\n|---|\n", {K::paragraph, K::table}},
        {u"p\n| a |\nq\n", {K::paragraph}},
        {u"$$x$$\n", {K::blockLatex}},
        {u"$$\na\nb\n$$\n", {K::blockLatex}},
        {u"$$\na\n", {K::paragraph}},
        {u"text\n---\n", {K::paragraph, K::thematicBreak}},
        {u"a\r\n\r\nb\u2028c", {K::paragraph, K::blank, K::paragraph}},
        {u"", {}},
    };
    for (const BlockCase& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        const std::vector<Block> blocks = BlockScanner::scanBlocks(text);
        std::vector<BlockKind> kinds;
        int expected = 0;
        for (const Block& b : blocks) {
            kinds.push_back(b.kind);
            // Blocks must follow each other without gap or overlap. Together with the check on the
            // text size after the loop, this proves that every unit belongs to exactly one block.
            EXPECT_EQ(b.range.location, expected);
            expected = b.range.end();
        }
        EXPECT_EQ(expected, text.size());
        EXPECT_EQ(kinds, c.kinds) << text.toStdString();
    }
    EXPECT_EQ(BlockScanner::scanBlocks(u"$$\na\nb\n$$\n").front().range, (TextRange{0, 10}));
}

TEST(BlockScanner, IncrementalScanEqualsFullScanAndCacheCounts)
{
    QString text;
    for (int i = 0; i < 200; ++i) {
        text += QStringLiteral("Paragraph %1 with *words*.\n\n- item\n- item two\n\n").arg(i);
    }
    // The cache outlives a single test, so it is emptied here to make the next call a full scan
    // whatever ran before.
    BlockScanner::resetCache();
    // Called for its effect on the cache: it stores the text from which the edited versions below
    // differ.
    BlockScanner::markdownBlocks(text);
    const int middle = int(text.size()) / 2;
    const QString edits[] = {
        QString(text).insert(middle, u"x"),
        QString(text).remove(middle, 3),
        QString(text).insert(middle, u"```"),
        QString(text).insert(middle, u"$$"),
        QString(text).insert(middle, u"\n\n# Heading\n"),
    };
    for (const QString& edited : edits) {
        EXPECT_EQ(BlockScanner::markdownBlocks(edited), BlockScanner::scanBlocks(edited));
    }
    const auto before = BlockScanner::cacheStatistics();
    // The last text the loop scanned, so it must be answered from the cache as an exact hit.
    BlockScanner::markdownBlocks(edits[4]);
    EXPECT_EQ(BlockScanner::cacheStatistics().exactHits, before.exactHits + 1);
    EXPECT_GE(before.incrementalScans, 2u);
    EXPECT_GE(before.fullScans, 3u); // the first scan and the two delimiter edits
}

TEST(BlockScanner, HostileTextScansWithinTheText)
{
    QString hostile;
    for (int i = 0; i < 3000; ++i) {
        // Mixes fence openers, $$ lines and table-like lines that hold half a surrogate pair and
        // end in a bare CR, a thousand of each.
        hostile += (i % 3 == 0)   ? QStringLiteral("```x\n")
                   : (i % 3 == 1) ? QStringLiteral("$$ a\n")
                                  : (QStringLiteral("|") + QChar(char16_t(0xD800)) + QStringLiteral("|\r"));
    }
    const std::vector<Block> blocks = BlockScanner::scanBlocks(hostile);
    // Stops here on an empty result, because back() on an empty vector is undefined.
    ASSERT_FALSE(blocks.empty());
    EXPECT_EQ(blocks.back().range.end(), hostile.size());
}

} // namespace
