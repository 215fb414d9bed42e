/*
 * Checks how CurrencyFormatter turns spoken amounts into a symbol followed by digits. The golden
 * rows run the complete formatter and are grouped by the shape of the phrase: one currency word,
 * dollars with cents, pounds with pence, and text that must come back untouched. The last test
 * calls readNumber directly, which helps to tell a wrongly read number from a wrongly matched
 * phrase.
 */
#include "CurrencyFormatter.h"
#include "FormatterTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace velmotransform {
namespace {

using testing::Golden;

class CurrencyFormatterGolden : public ::testing::TestWithParam<Golden> {};

TEST_P(CurrencyFormatterGolden, rewritesSpokenAmounts)
{
    EXPECT_EQ(testing::apply<CurrencyFormatter>(GetParam().input), GetParam().expected);
}

// The number words directly before the currency word form the amount, and the rest of the text
// stays. "and" breaks that run, so "one hundred and five dollars" changes only its last part, and
// the "a" of "a thousand yen" is left in place. Large amounts get no separators: 1000000 + 200 *
// 1000 is written as 1200000.
INSTANTIATE_TEST_SUITE_P(OneCurrencyWord, CurrencyFormatterGolden,
                         ::testing::ValuesIn(std::vector<Golden>{
                             Golden{"fifty dollars", "$50"}, Golden{"Fifty Dollars", "$50"}, Golden{"one dollar", "$1"},
                             Golden{"five bucks", "$5"}, Golden{"ten usd", "$10"}, Golden{"twenty euros", "€20"},
                             Golden{"one euro", "€1"}, Golden{"a thousand yen", "a ¥1000"}, Golden{"five pounds", "£5"},
                             Golden{"two thousand five hundred dollars", "$2500"}, Golden{"twenty-five dollars", "$25"},
                             Golden{"one million two hundred thousand euros", "€1200000"},
                             Golden{"one hundred and five dollars", "one hundred and $5"},
                             Golden{"five dollars and fifty", "$5 and fifty"}}));

// Cents are padded to two digits but not limited to two: five gives .05, fifty gives .50 and one
// hundred gives .100.
INSTANTIATE_TEST_SUITE_P(
    DollarsAndCents, CurrencyFormatterGolden,
    ::testing::ValuesIn(std::vector<Golden>{
        Golden{"five dollars and fifty cents", "$5.50"}, Golden{"twenty dollars fifty cents", "$20.50"},
        Golden{"one dollar and five cents", "$1.05"}, Golden{"zero dollars and five cents", "$0.05"},
        Golden{"ten dollars and one hundred cents", "$10.100"},
        // "and" goes as a word only, not out of "thousand".
        Golden{"five dollars and two thousand cents", "$5.2000"}}));

// A number straight after pounds or quid is read as pence without the word itself, and a spoken
// "pence" is left in the text. Dollars are stricter: "five dollars and fifty" keeps its "and
// fifty" because no "cents" follows.
INSTANTIATE_TEST_SUITE_P(PoundsAndPence, CurrencyFormatterGolden,
                         ::testing::ValuesIn(std::vector<Golden>{Golden{"five pounds fifty", "£5.50"},
                                                                 Golden{"ten quid twenty", "£10.20"},
                                                                 Golden{"five pounds fifty pence", "£5.50 pence"}}));

// Ten hundreds multiplied together make 10^20, more than a 64-bit integer can hold, and the row
// expects that phrase back unchanged.
INSTANTIATE_TEST_SUITE_P(
    Unchanged, CurrencyFormatterGolden,
    ::testing::ValuesIn(std::vector<Golden>{
        Golden{"$50", "$50"}, Golden{"50 dollars", "50 dollars"}, Golden{"fifty cents", "fifty cents"},
        Golden{"hundred hundred hundred hundred hundred hundred hundred hundred hundred hundred dollars",
               "hundred hundred hundred hundred hundred hundred hundred hundred hundred hundred dollars"},
        Golden{"", ""}}));

TEST(CurrencyFormatter, readsNumberPhrases)
{
    EXPECT_EQ(CurrencyFormatter::readNumber(u"twenty five"), 25);
    EXPECT_EQ(CurrencyFormatter::readNumber(u"twenty-five"), 25);
    // A scale word with no number before it counts once, giving 100 and not 0.
    EXPECT_EQ(CurrencyFormatter::readNumber(u"hundred"), 100);
    EXPECT_EQ(CurrencyFormatter::readNumber(u"one hundred twenty"), 120);
    EXPECT_EQ(CurrencyFormatter::readNumber(u"two thousand five hundred"), 2500);
    EXPECT_EQ(CurrencyFormatter::readNumber(u"one million two hundred thousand"), 1200000);
    // Empty text gives nullopt and not 0, because zero is a real amount, as in "zero dollars and
    // five cents".
    EXPECT_EQ(CurrencyFormatter::readNumber(u""), std::nullopt);
}

} // namespace
} // namespace velmotransform
