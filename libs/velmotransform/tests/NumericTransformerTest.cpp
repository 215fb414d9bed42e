/*
 * Golden tables drive NumericTransformer through testing::apply and compare whole output strings,
 * with the language and the digits flag set by the row. Ordinals and number words from ten up
 * become numerals in both modes, the flag decides what happens to numbers below ten, and a code
 * without a table leaves the text as it was. The last test bypasses apply and runs the transformer
 * from eight threads at once, each with its own tagger and context.
 */
#include "NumericTransformer.h"
#include "FormatterTestSupport.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace velmotransform {
namespace {

struct NumberCase {
    std::optional<std::string> language;
    // With false, a lone digit turns into a word and small number words stay; with true, small
    // number words turn into digits and a written 7 stays.
    bool digits;
    std::string input;
    std::string expected;
};

// Must stay in the namespace of NumberCase, where gtest finds it by argument-dependent lookup to
// name a failing row.
std::ostream& operator<<(std::ostream& out, const NumberCase& c)
{
    return out << c.language.value_or("(none)") << (c.digits ? " digits " : " words ") << '"' << c.input << '"';
}

class NumericTransformerGolden : public ::testing::TestWithParam<NumberCase> {};

TEST_P(NumericTransformerGolden, rewritesNumberWords)
{
    const NumberCase& c = GetParam();
    EXPECT_EQ(testing::apply<NumericTransformer>(c.input, c.language, c.digits), c.expected);
}

// Number words are replaced one at a time and never added up: "twenty five" gives "20 five" or "20
// 5", not 25. A row without a language behaves like English. "March 0" becomes "March zero"
// because 0 is no day of a month.
INSTANTIATE_TEST_SUITE_P(
    English, NumericTransformerGolden,
    ::testing::ValuesIn(std::vector<NumberCase>{
        NumberCase{"en", false, "I came first with 3 points", "I came 1st with three points"},
        NumberCase{"en", false, "twenty five", "20 five"}, NumberCase{"en", false, "two hundred", "two 100"},
        NumberCase{"en", true, "twenty five", "20 5"}, NumberCase{"en", true, "one thousand and two", "1 1000 and 2"},
        NumberCase{"en", true, "three", "3"}, NumberCase{"en", true, "lone 7 stays", "lone 7 stays"},
        NumberCase{"en", false, "42 and 3rd and A4", "42 and 3rd and A4"}, NumberCase{"en", false, "3.5", "three.five"},
        NumberCase{"en", false, "5%", "five%"}, NumberCase{"en", false, "twenty first", "20 1st"},
        NumberCase{"en", true, "twenty first", "20 1st"}, NumberCase{"en", false, "First, one second", "1st, one 2nd"},
        NumberCase{"en", false, "tenth and seventeen", "10th and 17"},
        NumberCase{std::nullopt, false, "the fifth 2", "the 5th two"},
        // The hour of a written time stays a digit; other lone digits by a colon do not.
        NumberCase{"en", false, "at 5:30 PM or 7:05", "at 5:30 PM or 7:05"},
        NumberCase{"en", false, "ratio 1:2 or 3:456", "ratio one:two or three:456"},
        // A written amount keeps its digit; so does the day after a written month name.
        NumberCase{"en", false, "$5, €0.05, £5.50 pence or ¥7", "$5, €0.05, £5.50 pence or ¥7"},
        NumberCase{"en", false, "March 5, May 3 and May 5, 2024", "March 5, May 3 and May 5, 2024"},
        NumberCase{"en", false, "March 0, march 5, Mar 5, March  5 or Remay 5",
                   "March zero, march five, Mar five, March  five or Remay five"},
        NumberCase{"en", false, "US 5 or # 5", "US five or # five"}}));

INSTANTIATE_TEST_SUITE_P(OtherLanguages, NumericTransformerGolden,
                         ::testing::ValuesIn(std::vector<NumberCase>{
                             NumberCase{"es", false, "el primero y la segunda", "el 1º y la 2ª"},
                             NumberCase{"es", true, "dos mil", "2 1000"},
                             NumberCase{"de", false, "der erste Platz mit 3 Punkten", "der 1. Platz mit drei Punkten"},
                             NumberCase{"de", true, "zwanzig und drei", "20 und 3"},
                             NumberCase{"it", false, "il primo", "il 1°"}, NumberCase{"sv", false, "andra", "2:a"},
                             NumberCase{"ru", false, "первый", "1-й"}, NumberCase{"fr", false, "dix-sept", "17"},
                             NumberCase{"fr", true, "quatre-vingt", "4-20"}, NumberCase{"pl", false, "DRUGI", "2."},
                             NumberCase{"tr", true, "on iki", "10 2"}, NumberCase{"zh-Hans", true, "一 十", "1 10"},
                             NumberCase{"ko", false, "5", "오"}}));

// The code must match a table exactly: "en-US" does not fall back to "en", and "zh" or "zh-Hant"
// gets nothing from the "zh-Hans" table.
INSTANTIATE_TEST_SUITE_P(NoTables, NumericTransformerGolden,
                         ::testing::ValuesIn(std::vector<NumberCase>{
                             NumberCase{"ar", true, "three 3", "three 3"}, NumberCase{"zh", false, "一 5", "一 5"},
                             NumberCase{"zh-Hant", true, "十", "十"},
                             NumberCase{"en-US", false, "twenty 5", "twenty 5"}}));

TEST(NumericTransformer, cacheIsSafeFromSeveralThreads)
{
    std::vector<std::thread> threads;
    // Sized before the threads start, so each thread writes its own element and no reallocation
    // can move the strings under them.
    std::vector<std::string> results(8);
    const char* languages[] = {"en", "de", "fr", "nl"};
    for (size_t i = 0; i < results.size(); ++i) {
        threads.emplace_back([&, i] {
            EnglishTagger tagger;
            const icu::UnicodeString input = fromUtf8("twenty 1");
            TransformContext context{tagger, false, std::string(languages[i % 4]), input};
            results[i] = toUtf8(NumericTransformer().transform(input, context));
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    // Indexes 0 and 4 both use "en", so two threads may want the same table at once. "twenty" is
    // no German number word, so index 1 changes just the 1.
    EXPECT_EQ(results[0], "20 one");
    EXPECT_EQ(results[1], "twenty eins");
    EXPECT_EQ(results[4], "20 one");
}

} // namespace
} // namespace velmotransform
