/*
 * Checks how DateTransformer rewrites spoken English dates as a month name with digits. The golden
 * rows follow the spoken order: month and day, month and day with a year, "the day of month", and
 * text that is no spoken date. The last test calls readYear directly and settles which phrases can
 * be read as a year, which decides whether the rows above end in one.
 */
#include "DateTransformer.h"
#include "FormatterTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace velmotransform {
namespace {

using testing::Golden;

class DateTransformerGolden : public ::testing::TestWithParam<Golden> {};

TEST_P(DateTransformerGolden, rewritesSpokenDates)
{
    EXPECT_EQ(testing::apply<DateTransformer>(GetParam().input), GetParam().expected);
}

// Short month names are written out in full, so sept becomes September. A compound day needs its
// hyphen: "january twenty-one" is the 21st, but "january twenty one" takes only twenty and leaves
// "one" behind. The match goes by words and not by meaning, which is why "may second" becomes a
// date even where may is a verb.
INSTANTIATE_TEST_SUITE_P(MonthAndDay, DateTransformerGolden,
                         ::testing::ValuesIn(std::vector<Golden>{
                             Golden{"march fifteenth", "March 15"}, Golden{"MARCH Fifteenth", "March 15"},
                             Golden{"january twenty-one", "January 21"}, Golden{"january twenty one", "January 20 one"},
                             Golden{"I may second that", "I May 2 that"}, Golden{"sept thirtieth", "September 30"},
                             Golden{"dec thirty-first", "December 31"}}));

// A year is read as a century and a rest: twenty, twenty four gives 20 * 100 + 24 = 2024, and
// nineteen, oh five gives 1905. Number words after the day that cannot be read as a year go away
// with the match, so "may fifth twenty one" ends as "May 5". With two dates in a row, the year
// belongs to the one directly before it.
INSTANTIATE_TEST_SUITE_P(
    WithYear, DateTransformerGolden,
    ::testing::ValuesIn(std::vector<Golden>{
        Golden{"january fifth twenty twenty four", "January 5, 2024"},
        Golden{"january fifth twenty twenty-four", "January 5, 2024"},
        Golden{"june first twenty twenty", "June 1, 2020"}, Golden{"june first twenty thirty", "June 1, 2030"},
        Golden{"june first twenty fifteen", "June 1, 2015"}, Golden{"june first twenty oh five", "June 1, 2005"},
        Golden{"july fourth nineteen seventy six", "July 4, 1976"},
        Golden{"july fourth nineteen eighty-four", "July 4, 1984"},
        Golden{"april second nineteen oh five", "April 2, 1905"},
        Golden{"december first two thousand and five", "December 1, 2005"},
        Golden{"december first two thousand", "December 1, 2000"},
        Golden{"december first two thousand twenty-one", "December 1, 2021"}, Golden{"may fifth twenty one", "May 5"},
        Golden{"may fifth thirty", "May 5"},
        // The longest year phrase is taken, even when it cannot be read.
        Golden{"may fifth twenty twenty-one five", "May 5"}, Golden{"may fifth twenty twenty-one", "May 5, 2021"},
        Golden{"march third and april fourth nineteen ninety", "March 3 and April 4, 1990"}}));

// "the" and "of" are dropped and the month moves to the front. Here words that make no year stay
// in the text: "twenty one" remains after "the fifth of may", while the month-first form above
// takes it away.
INSTANTIATE_TEST_SUITE_P(DayOfMonth, DateTransformerGolden,
                         ::testing::ValuesIn(std::vector<Golden>{
                             Golden{"the twenty-first of june", "June 21"},
                             Golden{"on the first of sept", "on September 1"}, Golden{"the fifth of march", "March 5"},
                             Golden{"The Third of May", "May 3"}, Golden{"the fifth of june", "June 5"},
                             // The day of the month keeps its month: "may two" is no date here.
                             Golden{"the third of may two thousand", "May 3, 2000"},
                             Golden{"the first of march twenty twenty four", "March 1, 2024"},
                             Golden{"the third of may two people", "May 3 two people"},
                             Golden{"the fifth of may twenty one", "May 5 twenty one"},
                             Golden{"may two people come", "May 2 people come"}}));

// Days already written in digits are not matched, so even the lower-case month stays as it is. A
// month with no day is left alone too.
INSTANTIATE_TEST_SUITE_P(Unchanged, DateTransformerGolden,
                         ::testing::ValuesIn(std::vector<Golden>{
                             Golden{"march 15", "march 15"}, Golden{"the 3rd of may", "the 3rd of may"},
                             Golden{"a long march", "a long march"}, Golden{"", ""}}));

TEST(DateTransformer, readsYears)
{
    EXPECT_EQ(DateTransformer::readYear(u"twenty twenty"), 2020);
    EXPECT_EQ(DateTransformer::readYear(u"twenty twenty-four"), 2024);
    // "and" adds nothing to the value: 2000 + 9.
    EXPECT_EQ(DateTransformer::readYear(u"two thousand and nine"), 2009);
    EXPECT_EQ(DateTransformer::readYear(u"two thousand twenty-five"), 2025);
    EXPECT_EQ(DateTransformer::readYear(u"nineteen ninety nine"), 1999);
    EXPECT_EQ(DateTransformer::readYear(u"nineteen oh one"), 1901);
    // A two-digit number without a century is no year, so the result is nullopt and not 21.
    EXPECT_EQ(DateTransformer::readYear(u"twenty one"), std::nullopt);
    EXPECT_EQ(DateTransformer::readYear(u"thirty"), std::nullopt);
}

} // namespace
} // namespace velmotransform
