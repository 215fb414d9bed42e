/*
 * Compares the output of FillerWordTransformer and LowercaseTransformer with exact expected text.
 * The filler rows pass an optional language code that selects the words to remove, and they also
 * pin down what happens to the spaces and line breaks around a removed word. Two plain tests add
 * Windows line breaks and the set of declared language codes. The lowercase rows pass no language
 * and check which words keep their capitals.
 */
#include "FillerWordTransformer.h"
#include "FormatterTestSupport.h"
#include "LowercaseTransformer.h"

#include <gtest/gtest.h>

#include <vector>

namespace velmotransform {
namespace {

// With nullopt as the language, the "uh what" row still expects the English filler to go.
struct FillerCase {
    std::optional<std::string> language;
    std::string input;
    std::string expected;
};

// GoogleTest finds this operator through the namespace of FillerCase, so the two must stay in the
// same namespace.
std::ostream& operator<<(std::ostream& out, const FillerCase& c)
{
    return out << c.language.value_or("(none)") << " \"" << c.input << '"';
}

class FillerWordGolden : public ::testing::TestWithParam<FillerCase> {};

TEST_P(FillerWordGolden, removesWholeFillerWords)
{
    EXPECT_EQ(testing::apply<FillerWordTransformer>(GetParam().input, GetParam().language), GetParam().expected);
}

// A filler is removed only as a complete token between blanks, whatever its case: "Um," keeps its
// comma and therefore stays. Within a line, runs of spaces and tabs shrink to one space and the
// ends are trimmed. Lines themselves are kept, so "um uh" between two line breaks leaves an empty
// line.
INSTANTIATE_TEST_SUITE_P(English, FillerWordGolden,
                         ::testing::ValuesIn(std::vector<FillerCase>{
                             FillerCase{"en", "um I think", "I think"}, FillerCase{"en", "Um, I think", "Um, I think"},
                             FillerCase{"en", "UM so Hmm yes", "so yes"},
                             FillerCase{"en", "I like it, you know", "I like it, you know"},
                             FillerCase{"en", "  one\t\ttwo   three  ", "one two three"},
                             FillerCase{"en", "first\n\n  second  ", "first\n\nsecond"},
                             FillerCase{"en", "hello\num uh\nbye", "hello\n\nbye"},
                             FillerCase{std::nullopt, "uh what", "what"}, FillerCase{"en", "", ""}}));

// Tokens are split at blanks in Japanese as well: えー standing alone goes, but in えー今日は it is part
// of a longer token and stays. ÄHM shows that case is ignored beyond ASCII.
INSTANTIATE_TEST_SUITE_P(
    OtherLanguages, FillerWordGolden,
    ::testing::ValuesIn(std::vector<FillerCase>{
        FillerCase{"de", "äh ich ÄHM weiß", "ich weiß"}, FillerCase{"fr", "euh je pense", "je pense"},
        FillerCase{"ja", "えー 今日は えっと 晴れ", "今日は 晴れ"}, FillerCase{"ja", "えー今日は", "えー今日は"},
        FillerCase{"zh-Hans", "嗯 我 觉得", "我 觉得"}, FillerCase{"zh-Hant", "呃 好", "好"},
        FillerCase{"ru", "ээ привет", "привет"}, FillerCase{"tr", "ıı merhaba", "merhaba"},
        FillerCase{"pl", "yyy dzień", "dzień"}, FillerCase{"hi", "उम नमस्ते", "नमस्ते"},
        FillerCase{"ar", "امم مرحبا", "مرحبا"}, FillerCase{"sv", "öh hej", "hej"}}));

// Codes that callers pass for Chinese and regional modes use the base list.
INSTANTIATE_TEST_SUITE_P(LanguageCodes, FillerWordGolden,
                         ::testing::ValuesIn(std::vector<FillerCase>{
                             FillerCase{"zh", "嗯 我 觉得", "我 觉得"}, FillerCase{"zh-TW", "呃 好", "好"},
                             FillerCase{"de-CH", "ähm grüezi", "grüezi"}, FillerCase{"nl-BE", "ehm hallo", "hallo"},
                             FillerCase{"el", "um  γεια", "um γεια"}}));

TEST(FillerWordTransformer, keepsWindowsLineBreaks)
{
    // The space left behind by "um" must be trimmed in front of the \r\n pair, and the pair itself
    // must not turn into a bare \n.
    EXPECT_EQ(testing::apply<FillerWordTransformer>("one um \r\ntwo\r\n\r\nthree"), "one\r\ntwo\r\n\r\nthree");
    // A \r without \n is no line break here but blank space, so it becomes one space.
    EXPECT_EQ(testing::apply<FillerWordTransformer>("lone\rreturn"), "lone return");
}

TEST(FillerWordTransformer, declaresItsLanguages)
{
    const LanguageSet& languages = FillerWordTransformer::languages();
    for (const char* code : {"en", "es", "fr", "de", "it", "pt", "zh-Hans", "zh-Hant", "ja", "ko", "nl", "ru", "ar",
                             "hi", "tr", "pl", "sv", "zh"}) {
        EXPECT_EQ(languages.count(code), 1u) << code;
    }
    // The loop finds missing codes but not additional ones; the size closes that gap. A new
    // language therefore needs both a code in the list and a higher number here.
    EXPECT_EQ(languages.size(), 18u);
}

class LowercaseGolden : public ::testing::TestWithParam<testing::Golden> {};

TEST_P(LowercaseGolden, lowerCasesAllButNames)
{
    EXPECT_EQ(testing::apply<LowercaseTransformer>(GetParam().input), GetParam().expected);
}

// A capital alone does not save a word: Meeting, With and Was are lowered while Monday and
// Microsoft stay. Words in full capitals such as ASAP and THE END are lowered too, but inner
// capitals as in iPhone, PhD and McDonald are kept, and so is the pronoun I.
INSTANTIATE_TEST_SUITE_P(
    Examples, LowercaseGolden,
    ::testing::ValuesIn(std::vector<testing::Golden>{
        testing::Golden{"Yesterday I met Anna at Apple in Paris", "yesterday I met Anna at Apple in Paris"},
        testing::Golden{"Send it ASAP", "send it asap"},
        testing::Golden{"My new iPhone and a PhD from McDonald", "my new iPhone and a PhD from McDonald"},
        testing::Golden{"THE END. Paris was lovely.", "the end. Paris was lovely."},
        testing::Golden{"Hello World", "hello World"},
        testing::Golden{"The Monday Meeting With Microsoft Was Moved.", "the Monday meeting with Microsoft was moved."},
        testing::Golden{"ÉCOLE", "école"},
        testing::Golden{"Das Haus ist sehr groß und Anna wohnt dort", "das haus ist sehr groß und Anna wohnt dort"},
        testing::Golden{"", ""}}));

} // namespace
} // namespace velmotransform
