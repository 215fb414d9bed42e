/*
 * These tests check that times spoken in words become digits, and that text which only resembles a
 * time stays as it was. Two lists of input and expected text run through one parameterised test,
 * the second holding inputs that must come back unchanged. A last test calls the minute reader
 * directly, without the formatter around it.
 */
#include "TimeFormatter.h"
#include "FormatterTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace velmotransform {
namespace {

using testing::Golden;

class TimeFormatterGolden : public ::testing::TestWithParam<Golden> {};

TEST_P(TimeFormatterGolden, rewritesSpokenTimes)
{
    EXPECT_EQ(testing::apply<TimeFormatter>(GetParam().input), GetParam().expected);
}

// Bare hours gain ":00", and "oh five" gives the two-digit ":05". "quarter to" takes the hour
// before, so five gives 4:45, and one wraps round to 12:45 rather than 0:45. With "p.m." the last
// dot stays in the text, hence "10:45 PM.". When am, pm or o'clock follows the hour, that form
// wins and the words before it remain: "half past five pm" becomes "half past 5:00 PM".
INSTANTIATE_TEST_SUITE_P(Examples, TimeFormatterGolden,
                         ::testing::ValuesIn(std::vector<Golden>{
                             Golden{"five thirty pm", "5:30 PM"},
                             Golden{"Five Thirty PM", "5:30 PM"},
                             Golden{"ten forty-five p.m.", "10:45 PM."},
                             Golden{"five oh five am", "5:05 AM"},
                             Golden{"seven a.m", "7:00 AM"},
                             Golden{"sixteen thirty pm", "16:30 PM"},
                             Golden{"twenty-one pm", "21:00 PM"},
                             Golden{"seventeen oh five am", "17:05 AM"},
                             Golden{"fivepm", "fivepm"},
                             Golden{"five o'clock", "5:00"},
                             Golden{"five oclock", "5:00"},
                             Golden{"seven o'clock", "7:00"},
                             Golden{"twenty-four o'clock", "24:00"},
                             Golden{"half past six", "6:30"},
                             Golden{"half past twenty-one", "21:30"},
                             Golden{"quarter past twelve", "12:15"},
                             Golden{"quarter to one", "12:45"},
                             Golden{"quarter to five", "4:45"},
                             Golden{"quarter to twenty-four", "23:45"},
                             Golden{"half past five pm", "half past 5:00 PM"},
                             Golden{"quarter to five o'clock", "quarter to 5:00"},
                             Golden{"five thirty p.m. tomorrow", "5:30 PM. tomorrow"},
                             Golden{"meet at ten fifteen am and leave at two pm",
                                    "meet at 10:15 AM and leave at 2:00 PM"}}));

// A number word alone is no time, so "at five" stays. Hours already in digits are left alone, and
// "am" must be a whole word, which keeps "seven amendments" intact.
INSTANTIATE_TEST_SUITE_P(Unchanged, TimeFormatterGolden,
                         ::testing::ValuesIn(std::vector<Golden>{
                             Golden{"5 pm", "5 pm"}, Golden{"at five", "at five"}, Golden{"noon", "noon"},
                             Golden{"midnight", "midnight"}, Golden{"seven amendments", "seven amendments"},
                             Golden{"sixty", "sixty"}, Golden{"nothing to see here", "nothing to see here"},
                             Golden{"", ""}}));

// Tens and units may be joined by a hyphen or a space.
TEST(TimeFormatter, readsMinuteWords)
{
    EXPECT_EQ(TimeFormatter::readMinutes(u"oh five"), 5);
    EXPECT_EQ(TimeFormatter::readMinutes(u"forty-five"), 45);
    EXPECT_EQ(TimeFormatter::readMinutes(u"fifty nine"), 59);
    EXPECT_EQ(TimeFormatter::readMinutes(u"thirteen"), 13);
    EXPECT_EQ(TimeFormatter::readMinutes(u"twenty"), 20);
    // Sixty lies beyond the last minute of an hour, so the result is empty rather than a number. A
    // caller has to test for that before using the value.
    EXPECT_EQ(TimeFormatter::readMinutes(u"sixty"), std::nullopt);
}

} // namespace
} // namespace velmotransform
