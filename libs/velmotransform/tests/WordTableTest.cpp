/*
 * These tests cover the two ways of finding words in a text: a table that looks up whole words,
 * and a compiled regular expression. The table must find the same ranges as the equivalent
 * pattern, and its two ways of replacing differ in how they treat capitals. For the pattern, the
 * tests fix what happens when it does not compile, and how it behaves when a search is limited to
 * parts of the text.
 */
#include "WordTable.h"
#include "CompiledPattern.h"
#include "TextSupport.h"

#include <gtest/gtest.h>

namespace velmotransform {
namespace {

std::vector<std::pair<int32_t, int32_t>> tableRanges(const std::vector<PatternMatch>& matches)
{
    std::vector<std::pair<int32_t, int32_t>> out;
    for (const PatternMatch& match : matches) {
        out.emplace_back(match.start(), match.end());
    }
    return out;
}

// Word tables look words up by runs of word characters instead of scanning with
// "\b(?:word|...)\b"; both must find the same words.
TEST(WordTable, findsWhatTheWholeWordPatternFinds)
{
    // Only the left-hand words matter here, since the test compares places and replaces nothing.
    // They must stay the same set as in the pattern below, or the two sides would search for
    // different things.
    const WordTable::Pairs pairs = {{u"colour", u"color"}, {u"centre", u"center"}, {u"一", u"1"}, {u"straße", u"x"}};
    const WordTable table(pairs);
    const CompiledPattern pattern(icu::UnicodeString(u"\\b(?:colour|centre|straße|一)\\b"), UREGEX_CASE_INSENSITIVE);
    // Most texts put one doubtful neighbour beside a listed word, such as an underscore, digit,
    // apostrophe, combining mark, joiner or emoji. The pattern decides whether that ends the word,
    // and the table has to agree.
    for (const char* text : {"colour",         "Colour centre",
                             "colour_",        "colour2",
                             "2colour",        "colour's",
                             "colour’s",       "colour-centre",
                             "colour\u0301",   "\u0301colour",
                             "colour\u200D",   "colourⅫ",
                             "colour²",        "colour\u00ADcentre",
                             "一 二 一",       "一二",
                             "(colour)",       "COLOUR\tCENTRE\ncolour",
                             "STRASSE straße", "ＣＯＬＯＵＲ",
                             "colour👍colour",  ""}) {
        const icu::UnicodeString input = fromUtf8(text);
        EXPECT_EQ(tableRanges(table.matches(input)), tableRanges(pattern.matches(input))) << text;
    }
}

TEST(WordTable, keepsTheCaseOfTheReplacedWord)
{
    const WordTable table({{u"colour", u"color"}, {u"x", u"y"}});
    // The irregular "cOLOUR" becomes plain lower case, and a single capital letter gives a
    // capital.
    EXPECT_EQ(toUtf8(table.replaceWordsFollowingCase(u"Colour COLOUR colour cOLOUR X")), "Color COLOR color color Y");
    // The plain version still finds the word whatever its case, but inserts the replacement
    // exactly as listed.
    EXPECT_EQ(toUtf8(table.replaceWords(u"Colour")), "color");
}

// A pattern that does not compile acts as one that matches nothing. The callback would return "x",
// so getting "unclosed" back shows that it replaced nothing.
TEST(CompiledPattern, invalidPatternLeavesTextUnchanged)
{
    const CompiledPattern broken(icu::UnicodeString(u"(unclosed"));
    EXPECT_FALSE(broken.isValid());
    EXPECT_TRUE(broken.matches(u"unclosed").empty());
    EXPECT_EQ(toUtf8(broken.replace(u"unclosed", [](const PatternMatch&) { return icu::UnicodeString(u"x"); })),
              "unclosed");
}

TEST(CompiledPattern, regionsSeeTheTextAroundThem)
{
    const CompiledPattern pattern(icu::UnicodeString(u"\\bfive dollars\\b"));
    const icu::UnicodeString text(u"xfive dollars, five dollars");
    // The region starts inside a word: "\b" sees the "x" before it.
    EXPECT_TRUE(pattern.matches(text, {{1, 13}}).empty());
    // Ranges count from the start of the whole text, not of the region: the second "five" begins
    // at 15, and the end, 27, is one past the last letter.
    EXPECT_EQ(tableRanges(pattern.matches(text, {{15, 27}})), (std::vector<std::pair<int32_t, int32_t>>{{15, 27}}));
    // The keyword may sit inside a longer word, as "dollar" does in "dollars". Each run reaches
    // out from it in both directions until the test on characters fails, here at the comma at 13.
    // The second run therefore starts at 14 and includes the space.
    EXPECT_EQ(keywordRuns(text, {u"dollar"}, [](UChar32 c) { return c != u','; }),
              (CompiledPattern::Regions{{0, 13}, {14, 27}}));
}

} // namespace
} // namespace velmotransform
