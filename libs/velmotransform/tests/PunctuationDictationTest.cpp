/*
 * Dictated mark names go through PunctuationDictation, and the tests compare both the marks and
 * the spacing around them. Golden rows cover English and other languages, including regional codes
 * and a run without a language. A separate test walks the phrase table itself, to catch a phrase
 * listed twice within one language and a change in the table's size.
 */
#include "PunctuationDictation.h"
#include "FormatterTestSupport.h"
#include "SpokenPunctuationTable.h"

#include <gtest/gtest.h>

#include <vector>

#include <set>

namespace velmotransform {
namespace {

struct PunctuationCase {
    std::optional<std::string> language;
    std::string input;
    std::string expected;
};

std::ostream& operator<<(std::ostream& out, const PunctuationCase& c)
{
    return out << c.language.value_or("(none)") << " \"" << c.input << '"';
}

class PunctuationGolden : public ::testing::TestWithParam<PunctuationCase> {};

TEST_P(PunctuationGolden, replacesSpokenMarks)
{
    EXPECT_EQ(testing::apply<PunctuationDictation>(GetParam().input, GetParam().language), GetParam().expected);
}

// A mark takes the white space before it and leaves the space after it, so "a tab b" becomes a,
// tab, space, b; a line break takes the space on both sides. White space at the ends is trimmed,
// which is why "tab indented" loses its tab. Phrases match whole words in any case: "commas" is no
// comma. "de-CH" is served by the German phrases.
INSTANTIATE_TEST_SUITE_P(
    English, PunctuationGolden,
    ::testing::ValuesIn(std::vector<PunctuationCase>{
        PunctuationCase{"en", "hello comma world", "hello, world"},
        PunctuationCase{"en", "Hello Comma World", "Hello, World"},
        PunctuationCase{"en", "is it done question mark", "is it done?"},
        PunctuationCase{"en", "first line new line second line", "first line\nsecond line"},
        PunctuationCase{"en", "It works period new paragraph Thanks period", "It works.\n\nThanks."},
        PunctuationCase{"en", "he said open quote hello close quote", "he said\" hello\""},
        PunctuationCase{"en", "the end\nperiod", "the end."}, PunctuationCase{"en", "a tab b", "a\t b"},
        PunctuationCase{"en", "tab indented", "indented"},
        PunctuationCase{"en", "commas and periodic", "commas and periodic"},
        PunctuationCase{"en", "a star and plus", "a* and+"}, PunctuationCase{"en", "wait dot dot dot ok", "wait... ok"},
        PunctuationCase{"en", "  a   b  \n\n  c  ", "a b\n\nc"},
        PunctuationCase{std::nullopt, "yes exclamation point", "yes!"},
        PunctuationCase{"de-CH", "hallo komma welt", "hallo, welt"}}));

// Longer phrases must win over shorter ones inside them: "ouvrir les guillemets" gives «, while
// "guillemets" alone gives a plain quote. The same word can also differ by language: "тире" is a
// long dash in Russian and a hyphen in Bulgarian.
INSTANTIATE_TEST_SUITE_P(
    OtherLanguages, PunctuationGolden,
    ::testing::ValuesIn(std::vector<PunctuationCase>{
        PunctuationCase{"es", "abre interrogación qué tal interrogación", "¿ qué tal?"},
        PunctuationCase{"es", "hola coma amigo punto", "hola, amigo."},
        PunctuationCase{"fr", "ouvrir les guillemets oui fermer les guillemets", "« oui»"},
        PunctuationCase{"fr", "il dit guillemets oui", "il dit\" oui"},
        PunctuationCase{"fr", "vraiment point d'interrogation", "vraiment?"},
        PunctuationCase{"el", "τι κάνεις ερωτηματικό", "τι κάνεις;"},
        PunctuationCase{"ru", "да тире нет", "да\u2014 нет"}, PunctuationCase{"uk", "так тире ні", "так\u2014 ні"},
        PunctuationCase{"bg", "да тире не", "да- не"}, PunctuationCase{"ja", "はい まる", "はい。"},
        PunctuationCase{"zh-Hans", "你好 逗号 世界 句号", "你好， 世界。"},
        PunctuationCase{"zh-Hant", "你好 省略号", "你好……"},
        PunctuationCase{"nb", "hei komma verden punktum", "hei, verden."},
        PunctuationCase{"sw", "hello comma", "hello,"}}));

TEST(SpokenPunctuationTable, holdsEveryLanguageAndPhrase)
{
    const SpokenPunctuationTable& table = spokenPunctuationTable();
    EXPECT_EQ(table.size(), 38u);
    size_t phrases = 0;
    for (const auto& [code, marks] : table) {
        // Made anew for each language: two languages may share a phrase, but within one a repeat
        // would leave it open which mark is meant.
        std::set<std::string_view> seen;
        for (const SpokenMark& mark : marks) {
            for (std::string_view phrase : mark.phrases) {
                EXPECT_TRUE(seen.insert(phrase).second) << code << ": " << phrase;
                ++phrases;
            }
        }
    }
    // Pins the total over all languages, so adding or dropping a phrase means changing this number
    // too.
    EXPECT_EQ(phrases, 731u);
    EXPECT_EQ(table.at("en").size(), 31u);
}

} // namespace
} // namespace velmotransform
