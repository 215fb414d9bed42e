/*
 * Feeds text to AICleanupTransformer and ProfanitySoftener and compares the complete result,
 * spaces and line breaks included, with the expected string. Both suites are parameterized, so one
 * test body serves all rows of a table and a new case is just a new row. The cleanup rows hold
 * input and expected text; the profanity rows add an optional language code, because the words
 * that are replaced depend on it.
 */
#include "AICleanupTransformer.h"
#include "FormatterTestSupport.h"
#include "ProfanitySoftener.h"

#include <gtest/gtest.h>

#include <vector>

namespace velmotransform {
namespace {

using testing::apply;
using testing::Golden;

class AICleanupGolden : public ::testing::TestWithParam<Golden> {};

TEST_P(AICleanupGolden, removesModelHabits)
{
    EXPECT_EQ(apply<AICleanupTransformer>(GetParam().input), GetParam().expected);
}

// What follows a dash decides its replacement: a capital gives a full stop, a lower-case letter a
// comma, and this holds for accented letters too (É against é). Between the digits of 5—10 only a
// space is left, and a dash at the end disappears. Dots split the same way, but "wait..." keeps
// them since nothing follows. Double spaces shrink to one, while tabs and blank lines stay.
INSTANTIATE_TEST_SUITE_P(Cases, AICleanupGolden,
                         ::testing::ValuesIn(std::vector<Golden>{
                             Golden{"The plan works — It is cheap", "The plan works. It is cheap"},
                             Golden{"fast — and cheap", "fast, and cheap"},
                             Golden{"pages 5—10", "pages 5 10"},
                             Golden{"a – b -- c", "a, b, c"},
                             Golden{"Wait... What", "Wait. What"},
                             Golden{"so... anyway", "so, anyway"},
                             Golden{"Really!!!", "Really!"},
                             Golden{"Why??", "Why?"},
                             Golden{"Hello , world", "Hello, world"},
                             Golden{"Hello !", "Hello!"},
                             Golden{"one\n, two", "one, two"},
                             Golden{"done —", "done"},
                             Golden{"— Yes", ". Yes"},
                             Golden{"a — b", "a, b"},
                             Golden{"well-known", "well-known"},
                             Golden{"a---b", "a -b"},
                             Golden{"wait...", "wait..."},
                             Golden{"and.... Then", "and. Then"},
                             Golden{"so\u2026 Then", "so. Then"},
                             Golden{"a  b\t\tc\n\nd", "a b\t\tc\n\nd"},
                             Golden{"  plain  ", "plain"},
                             Golden{"Ça — Éric", "Ça. Éric"},
                             Golden{"x — élan", "x, élan"}}));

// A language of nullopt means that none is given, which is a different case from a code such as
// ja; the rows expect English replacements for both.
struct ProfanityCase {
    std::optional<std::string> language;
    std::string input;
    std::string expected;
};

// GoogleTest prints a failing parameter through this operator; without it the report would show
// the raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const ProfanityCase& c)
{
    return out << c.language.value_or("(none)") << " \"" << c.input << '"';
}

class ProfanityGolden : public ::testing::TestWithParam<ProfanityCase> {};

TEST_P(ProfanityGolden, softensInTheCaseSpoken)
{
    EXPECT_EQ(apply<ProfanitySoftener>(GetParam().input, GetParam().language), GetParam().expected);
}

// Only whole words count, so classic and assess stay. The replacement copies the case of the word
// it replaces: all capitals, first capital, or lower case for a mixed form like fUCK. The es row
// leaves the English word alone, so a language with its own list does not use the English one as
// well.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfanityGolden,
    ::testing::ValuesIn(std::vector<ProfanityCase>{
        ProfanityCase{"en", "what the fuck", "what the heck"}, ProfanityCase{"en", "Shit", "Crap"},
        ProfanityCase{"en", "Fuck FUCK fUCK", "Heck HECK heck"},
        ProfanityCase{"en", "asshole ass badass", "jerk butt awesome"},
        ProfanityCase{"en", "classic assess hello", "classic assess hello"},
        // Found in the input only: a softened word is not softened again.
        ProfanityCase{"en", "shit and crap", "crap and crud"},
        ProfanityCase{"it", "Vaffanculo! VAFFANCULO", "Vai via! VAI VIA"},
        ProfanityCase{"es", "mierda, fuck", "rayos, fuck"}, ProfanityCase{"pt-BR", "que merda", "que droga"},
        ProfanityCase{std::nullopt, "damn it", "darn it"}, ProfanityCase{"ja", "damn it", "darn it"},
        ProfanityCase{"fr", "ça fait chier, merde", "ça c'est embêtant, zut"},
        ProfanityCase{"de", "So eine Scheiße", "So eine Mist"}, ProfanityCase{"ru", "Блядь, опять", "Блин, опять"},
        ProfanityCase{"tr", "siktir git", "defol git"}, ProfanityCase{"en", "nice day", "nice day"}}));

} // namespace
} // namespace velmotransform
