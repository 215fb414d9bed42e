/*
 * Spoken digit runs go through PhoneFormatter in English, and the grouped number that comes out is
 * compared with a golden string. A run needs at least seven words to count as a phone number, and
 * one longer than fifteen is cut into several. The tables cover the grouping, the repeat words,
 * and text that must stay as words.
 */
#include "PhoneFormatter.h"
#include "FormatterTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace velmotransform {
namespace {

using testing::Golden;

class PhoneFormatterGolden : public ::testing::TestWithParam<Golden> {};

TEST_P(PhoneFormatterGolden, rewritesDigitWordRuns)
{
    EXPECT_EQ(testing::apply<PhoneFormatter>(GetParam().input), GetParam().expected);
}

// Digits are grouped in threes from the left, and a last group of four stays whole: seven digits
// give 3-4, ten give 3-3-4, and eight give 3-3-2. Eleven digits with a leading 1 set that 1 apart.
// After "plus" the digits stay in one block, unless they are such an eleven-digit number.
INSTANTIATE_TEST_SUITE_P(
    Layouts, PhoneFormatterGolden,
    ::testing::ValuesIn(std::vector<Golden>{
        Golden{"five five five one two three four", "555-1234"},
        Golden{"Five Five Five One Two Three Four", "555-1234"},
        Golden{"one eight zero zero five five five one two one two", "1-800-555-1212"},
        Golden{"plus one eight zero zero five five five one two one two", "+1 800-555-1212"},
        Golden{"zero two zero seven nine four six zero zero zero", "020-794-6000"},
        Golden{"plus one two three four five six seven eight nine zero one two", "+123456789012"},
        Golden{"one two three four five six seven eight nine zero one two", "123-456-789-012"},
        Golden{"one two three four five six seven eight", "123-456-78"},
        Golden{"one two three four five six seven eight nine", "123-456-789"},
        Golden{"one two three four five six seven eight nine zero one two three", "123-456-789-0123"},
        Golden{"plus four four five five five one two three four", "+445551234"},
        Golden{"call me on five five five one two three four please", "call me on 555-1234 please"},
        Golden{"It is five five five one two three four.", "It is 555-1234."},
        Golden{"PLUS one eight zero zero five five five one two one two", "+1 800-555-1212"}}));

// A repeat word adds digits, not words: "double oh" gives 00, so the first row has 555, 00 and 12,
// seven digits in all. The last row would also make seven digits, but it has six words and is left
// alone.
INSTANTIATE_TEST_SUITE_P(Repeats, PhoneFormatterGolden,
                         ::testing::ValuesIn(std::vector<Golden>{
                             Golden{"five five five double oh one two", "555-0012"},
                             Golden{"five five five double one two three", "555-1123"},
                             Golden{"five five five triple two one two three four", "555-222-1234"},
                             Golden{"five five five double zero one two", "555-0012"},
                             Golden{"triple five one two three four", "triple five one two three four"}}));

// A comma ends a run, so "one two" and the six words after it are both too short. "hundred" ends
// one too: "eight" stays, and the seven words that follow are still formatted.
INSTANTIATE_TEST_SUITE_P(
    Unchanged, PhoneFormatterGolden,
    ::testing::ValuesIn(std::vector<Golden>{
        Golden{"one two three four five six", "one two three four five six"}, Golden{"555 1234", "555 1234"},
        Golden{"one two, three four five six seven eight", "one two, three four five six seven eight"},
        Golden{"call eight hundred five five five one two one two", "call eight hundred 555-1212"}, Golden{"", ""}}));

TEST(PhoneFormatter, splitsRunsLongerThanFifteenWords)
{
    // 15 words form the first number; the remaining seven another.
    const std::string first = "one two three four five six seven eight nine one two three four five six";
    // The cut is made from the left and the remainder is then judged by itself: 22 words split
    // into 15 and 7, and 7 is just enough for a second number.
    EXPECT_EQ(testing::apply<PhoneFormatter>(first + " five five five one two three four"),
              "123-456-789-123-456 555-1234");
    // A remainder of six words stays as words.
    EXPECT_EQ(testing::apply<PhoneFormatter>(first + " five five five one two three"),
              "123-456-789-123-456 five five five one two three");
}

} // namespace
} // namespace velmotransform
