/*
 * These tests compare each spelling formatter's output with a fixed expected string. Every pair of
 * input and expected text goes through a parameterised test that runs the input through one
 * formatter, so a new case is a new line in a list. The American list covers plain word swaps and
 * how capitals carry over. The British lists also cover words whose spelling depends on the
 * sentence around them, both where the word must change and where it must stay.
 */
#include "AmericanSpellingFormatter.h"
#include "BritishSpellingFormatter.h"
#include "FormatterTestSupport.h"
#include "SpellingTables.h"

#include <gtest/gtest.h>

#include <vector>

namespace velmotransform {
namespace {

using testing::Golden;

// Pins the size of both tables, so adding or dropping a pair also means changing the count here.
// The British count follows from the arithmetic below: kerb, kerbs, metre and metres make four,
// and 154 less 4 is 150.
TEST(SpellingTables, holdTheListedPairs)
{
    EXPECT_EQ(SpellingTables::americanPairCount(), 173u);
    // 154 reversed pairs less kerb(s) and metre(s), which moved to the guarded noun table.
    EXPECT_EQ(SpellingTables::britishPairCount(), 150u);
}

// Empty on purpose: GoogleTest ties a parameter list to a test body through the fixture's name, so
// each direction needs a class of its own to keep its examples apart.
class AmericanSpellingGolden : public ::testing::TestWithParam<Golden> {};

TEST_P(AmericanSpellingGolden, convertsBritishForms)
{
    EXPECT_EQ(testing::apply<AmericanSpellingFormatter>(GetParam().input), GetParam().expected);
}

// Capitals follow the replaced word: "COLOUR" stays in capitals and "Organisation" keeps its first
// one, while the irregular "cOLOUR" falls back to lower case. "colourful" and "Colourway" stay
// because a listed word inside a longer one is no match. The empty string must come back empty.
INSTANTIATE_TEST_SUITE_P(Examples, AmericanSpellingGolden,
                         ::testing::ValuesIn(std::vector<Golden>{
                             Golden{"The colour of the theatre", "The color of the theater"}, Golden{"COLOUR", "COLOR"},
                             Golden{"Organisation", "Organization"}, Golden{"cOLOUR", "color"},
                             Golden{"colourful", "colourful"}, Golden{"Colourway", "Colourway"},
                             Golden{"whilst", "while"}, Golden{"storeys", "stories"}, Golden{"cheque", "check"},
                             Golden{"practise", "practice"},
                             Golden{"We analysed the catalogue", "We analyzed the catalog"},
                             Golden{"She travelled to the centre", "She traveled to the center"},
                             Golden{"neighbourhood kerbs", "neighborhood curbs"}, Golden{"A", "A"}, Golden{"", ""}}));

// Shared by the three lists below, which differ only in the prefix of their test names. Those
// prefixes must stay distinct within one fixture.
class BritishSpellingGolden : public ::testing::TestWithParam<Golden> {};

TEST_P(BritishSpellingGolden, convertsAmericanForms)
{
    EXPECT_EQ(testing::apply<BritishSpellingFormatter>(GetParam().input), GetParam().expected);
}

// The directions are not mirror images: American turns "storeys" into "stories", yet "story" stays
// here. Noun and verb part ways too: "They practice daily" takes the verb spelling "practise",
// while the noun in "Practice makes perfect" keeps its "c". In "Check the tires" only the second
// word changes, because "Check" is a verb there.
INSTANTIATE_TEST_SUITE_P(
    Examples, BritishSpellingGolden,
    ::testing::ValuesIn(std::vector<Golden>{
        Golden{"color", "colour"}, Golden{"Center", "Centre"}, Golden{"COLOR", "COLOUR"}, Golden{"program", "program"},
        Golden{"toward", "toward"}, Golden{"story", "story"},
        Golden{"We organized the catalog", "We organised the catalogue"}, Golden{"Check the tires", "Check the tyres"},
        Golden{"She wrote a check", "She wrote a cheque"}, Golden{"They practice daily", "They practise daily"},
        Golden{"Practice makes perfect", "Practice makes perfect"}, Golden{"a driver's license", "a driver's licence"},
        Golden{"licensed", "licensed"}, Golden{"We practiced for hours", "We practised for hours"}}));

// American words with senses that are spelt the same in Britain stay unless the
// British sense is certain.
INSTANTIATE_TEST_SUITE_P(
    OtherSensesKept, BritishSpellingGolden,
    ::testing::ValuesIn(std::vector<Golden>{
        Golden{"the first draft of the report", "the first draft of the report"},
        Golden{"I will draft the letter", "I will draft the letter"},
        Golden{"a quick check of the numbers", "a quick check of the numbers"},
        Golden{"Run a security check.", "Run a security check."}, Golden{"the check-in desk", "the check-in desk"},
        Golden{"measures to curb costs", "measures to curb costs"}, Golden{"a curb on spending", "a curb on spending"},
        Golden{"the parking meter", "the parking meter"}, Golden{"read the gas meters", "read the gas meters"},
        Golden{"Please check the tires", "Please check the tyres"}}));

// The counterpart of the list above: here the neighbouring words settle the sense. "for $50" or
// "pay by" makes a check a payment, "beer" or "cold" makes a draft a draught, and a number or
// "square" makes meters a length. Loosening a rule to pass a case here can break one there, so run
// both lists together.
INSTANTIATE_TEST_SUITE_P(BritishSenseCertain, BritishSpellingGolden,
                         ::testing::ValuesIn(std::vector<Golden>{
                             Golden{"He cashed the check yesterday", "He cashed the cheque yesterday"},
                             Golden{"a check for $50", "a cheque for $50"}, Golden{"pay by check", "pay by cheque"},
                             Golden{"I'll write you a check tomorrow", "I'll write you a cheque tomorrow"},
                             Golden{"a cold draft from the window", "a cold draught from the window"},
                             Golden{"two pints of draft beer", "two pints of draught beer"},
                             Golden{"She parked at the curb", "She parked at the kerb"},
                             Golden{"kicked to the curb", "kicked to the kerb"},
                             Golden{"The room is 5 meters wide", "The room is 5 metres wide"},
                             Golden{"a hundred square meters", "a hundred square metres"}}));

// The set is compared whole, so declaring a further language fails this test as surely as dropping
// English.
TEST(SpellingFormatters, declareEnglishOnly)
{
    EXPECT_EQ(AmericanSpellingFormatter::languages(), LanguageSet{"en"});
    EXPECT_EQ(BritishSpellingFormatter::languages(), LanguageSet{"en"});
}

} // namespace
} // namespace velmotransform
