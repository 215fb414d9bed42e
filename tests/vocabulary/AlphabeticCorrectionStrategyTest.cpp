/*
 * Checks which edits of a dictated word are worth learning, how a language is matched to an
 * installed dictionary, and how both work with real dictionaries. The strategy asks a spell
 * checker about the old and new word and answers with an optional flag: no value rejects the
 * change, true accepts it, and false accepts it for the vocabulary only. The table and merge tests
 * use a fake checker with fixed word sets, so their verdicts do not depend on the machine. The
 * tests at the end use installed dictionaries and are skipped if there is none for English.
 */
#include "vocabulary/AlphabeticCorrectionStrategy.h"

#include "support/LogCapture.h"
#include "vocabulary/CorrectionDetector.h"
#include "vocabulary/EnchantSpellChecker.h"

#include <QSet>

#include <gtest/gtest.h>

namespace velm {
namespace {

// Answers from three sets that a test fills directly. Only the dictionary query looks at the
// language; the word queries ignore it, so one set of known words serves any language. "sw" is in
// no set and stands for a language without a dictionary.
class FakeSpellChecker final : public SpellChecker {
public:
    bool hasDictionary(const QString& language) override { return languages.contains(language); }
    bool isPersonalWord(const QString& word, const QString&) override { return personal.contains(word); }
    bool isCorrectlySpelled(const QString& word, const QString&) override { return known.contains(word); }

    QSet<QString> languages{QStringLiteral("en"), QStringLiteral("de")};
    QSet<QString> known;
    QSet<QString> personal;
};

// One row of the verdict table: the change, the words the dictionary knows, and the verdict with
// its log text. The log text matters because many rows expect the same rejection, and only the
// logged reason shows which rule decided.
struct VerdictCase {
    // Becomes part of the test's name, so it must be unique and made of letters, digits and
    // underscores only.
    const char* name;
    const char* language;
    // True for languages that write ordinary nouns with a capital, where a capital is no sign of a
    // name. The same change from "cloud" to "Claude" is therefore learned with false and rejected
    // with true.
    bool capitalizesCommonNouns;
    QString original;
    QString corrected;
    QStringList known;
    CorrectionVerdict expected;
    const char* logLine;
};

// GoogleTest prints a parameter through this operator; without it a failing row would appear as
// raw bytes.
std::ostream& operator<<(std::ostream& out, const VerdictCase& row)
{
    return out << row.name;
}

// Holds nothing itself: each row builds its own checker, strategy and log capture, so no row can
// affect another.
class AlphabeticVerdicts : public testing::TestWithParam<VerdictCase> {};

TEST_P(AlphabeticVerdicts, JudgeTheChange)
{
    const auto& row = GetParam();
    test::LogCapture logs;
    FakeSpellChecker spelling;
    spelling.known = QSet<QString>(row.known.begin(), row.known.end());
    // The personal word overrides the dictionary. "Velmo" is listed as known in its row, yet must
    // be treated as unknown, which turns the change to "Velmor" into one from an unknown to a
    // known word.
    spelling.personal = {QStringLiteral("Velmo")};
    AlphabeticCorrectionStrategy strategy(spelling, QString::fromUtf8(row.language), row.capitalizesCommonNouns);
    EXPECT_EQ(strategy.evaluateCorrection(row.original, row.corrected), row.expected);
    // Exactly one match is required, so a reason that is logged twice fails as well.
    EXPECT_EQ(logs->count(QString::fromUtf8(row.logLine)), 1) << logs.lines().join(u'\n').toStdString();
}

// Distances ignore letter case: "cloud" to "Claude" counts 2, one replaced letter and one added,
// although the capital differs too. Swapped letters cost two edits, as in "teh" to "the". Up to
// three edits are allowed, so "Smyth" to "Schmidt" with five is rejected before the dictionary
// matters. With a dictionary, a known word replaced by an unknown one is learned only if the new
// word's capital suggests a name. Without one, a capital is the only evidence, and the verdict is
// never better than vocabulary only.
INSTANTIATE_TEST_SUITE_P(
    Cases, AlphabeticVerdicts,
    testing::Values(VerdictCase{"capitalisation_only",
                                "en",
                                false,
                                "Paris",
                                "paris",
                                {"Paris"},
                                std::nullopt,
                                "[VocabCapture] reject: 'Paris' -> 'paris' is a capitalization-only change"},
                    VerdictCase{"distance_four_or_more",
                                "en",
                                false,
                                "Smyth",
                                "Schmidt",
                                {},
                                std::nullopt,
                                "reject: 'Smyth' -> 'Schmidt' edit distance 5 > 3"},
                    VerdictCase{"unknown_to_known",
                                "en",
                                false,
                                "teh",
                                "the",
                                {"the"},
                                true,
                                "detected correction: 'teh' -> 'the' (distance 2)"},
                    VerdictCase{"known_to_capitalised_unknown",
                                "en",
                                false,
                                "cloud",
                                "Claude",
                                {"cloud"},
                                true,
                                "detected correction: 'cloud' -> 'Claude' (distance 2)"},
                    VerdictCase{"known_to_capitalised_unknown_capitalising_language",
                                "de",
                                true,
                                "cloud",
                                "Claude",
                                {"cloud"},
                                std::nullopt,
                                "reject: 'Claude' looks like a typo of dictionary word 'cloud'"},
                    VerdictCase{"known_to_lowercase_unknown",
                                "en",
                                false,
                                "house",
                                "hous",
                                {"house"},
                                std::nullopt,
                                "reject: 'hous' looks like a typo of dictionary word 'house'"},
                    VerdictCase{"both_known_capitalised",
                                "en",
                                false,
                                "Mark",
                                "Marc",
                                {"Mark", "Marc"},
                                false,
                                "detected correction: 'Mark' -> 'Marc' (distance 1, vocab only)"},
                    VerdictCase{"both_known_lowercase_original",
                                "en",
                                false,
                                "mark",
                                "Marc",
                                {"mark", "Marc"},
                                std::nullopt,
                                "reject: 'mark' and 'Marc' are both dictionary words"},
                    VerdictCase{"both_known_capitalising_language",
                                "de",
                                true,
                                "Mark",
                                "Marc",
                                {"Mark", "Marc"},
                                std::nullopt,
                                "reject: 'Mark' and 'Marc' are both dictionary words"},
                    VerdictCase{"learned_word_is_not_a_dictionary_word",
                                "en",
                                false,
                                "Velmo",
                                "Velmor",
                                {"Velmo", "Velmor"},
                                true,
                                "detected correction: 'Velmo' -> 'Velmor' (distance 1)"},
                    VerdictCase{
                        "no_dictionary_capital",
                        "sw",
                        false,
                        "Jon",
                        "John",
                        {},
                        false,
                        "detected correction: 'Jon' -> 'John' (distance 1, no dictionary for 'sw', vocab only)"},
                    VerdictCase{"no_dictionary_lowercase",
                                "sw",
                                false,
                                "jon",
                                "john",
                                {},
                                std::nullopt,
                                "reject: 'john' is lowercase and 'sw' has no dictionary to check it against"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AlphabeticCorrectionStrategy, Merges)
{
    test::LogCapture logs;
    FakeSpellChecker spelling;
    spelling.known = {QStringLiteral("notebook")};
    AlphabeticCorrectionStrategy english(spelling, QStringLiteral("en"), false);
    // Passing the same text twice means no edits, so the verdict rests on the dictionary alone: a
    // merged word it already knows has nothing to teach.
    EXPECT_EQ(english.evaluateMerge("notebook", "notebook"), std::nullopt);
    EXPECT_EQ(logs->count(QStringLiteral("merge reject: 'notebook' is a dictionary word")), 1);
    EXPECT_EQ(english.evaluateMerge("KuboTech", "KuboTech"), CorrectionVerdict(true));
    // Neither word is known, so only the distance can reject this: four added letters are one more
    // than the limit.
    EXPECT_EQ(english.evaluateMerge("abcdef", "abcdefghij"), std::nullopt) << "four edits";

    AlphabeticCorrectionStrategy noDictionary(spelling, QStringLiteral("sw"), false);
    // Without a dictionary the capital is enough for the vocabulary, but not for a full
    // correction. The same word in lower case is rejected.
    EXPECT_EQ(noDictionary.evaluateMerge("KuboTech", "KuboTech"), CorrectionVerdict(false));
    EXPECT_EQ(noDictionary.evaluateMerge("kubotech", "kubotech"), std::nullopt);
    EXPECT_EQ(logs->count(QStringLiteral("merge reject: 'kubotech' is lowercase and 'sw' has no dictionary")), 1);
    EXPECT_EQ(logs->count(QStringLiteral("abcdef")), 0) << "the distance rejection is silent";
}

TEST(AlphabeticCorrectionStrategy, CountsEditsInCharacters)
{
    // The first string writes é as a letter and a combining mark, the second has ë as one code
    // unit. By character this is one replacement; by code unit it would be two edits.
    EXPECT_EQ(editDistance(QString::fromUtf8("Zoe\u0301"), QString::fromUtf8("Zo\u00eb")), 1);
    EXPECT_EQ(editDistance("kitten", "sitting"), 3);
    EXPECT_EQ(editDistance("", "abc"), 3);
}

TEST(DictionaryTagResolver, MapsTableLanguagesToInstalledTags)
{
    // Deliberately unsorted, with en_US before en_GB and de_CH before de_AT: a bare language must
    // resolve by sorted order, not by the order in which dictionaries are listed.
    const QStringList installed{"en_US", "en_GB", "de_CH", "de_AT", "nb_NO", "pt_PT"};
    EXPECT_EQ(resolveDictionaryTag("en_GB", installed), QStringLiteral("en_GB"));
    EXPECT_EQ(resolveDictionaryTag("en", installed), QStringLiteral("en_GB")) << "first in sorted order";
    EXPECT_EQ(resolveDictionaryTag("de", installed), QStringLiteral("de_AT"));
    EXPECT_EQ(resolveDictionaryTag("nb", installed), QStringLiteral("nb_NO"));
    // A tag with a region is matched exactly, so pt_PT does not stand in for pt_BR, while plain
    // "pt" would accept it. An empty result means that no dictionary fits.
    EXPECT_EQ(resolveDictionaryTag("pt_BR", installed), QString()) << "another region is no answer";
    EXPECT_EQ(resolveDictionaryTag("sw", installed), QString());
    EXPECT_EQ(resolveDictionaryTag("", installed), QString());
    // A hyphen is accepted in place of the underscore, and the answer uses the installed spelling.
    EXPECT_EQ(resolveDictionaryTag("en-GB", installed), QStringLiteral("en_GB"));
}

class EnchantDictionaries : public testing::Test {
protected:
    void SetUp() override
    {
        // Skipping here keeps the test body from running, so a machine without an English
        // dictionary reports a skip and not a failure.
        if (resolveDictionaryTag("en", spelling.installedTags()).isEmpty())
            GTEST_SKIP() << "no English dictionary installed (hunspell-en-us)";
    }
    EnchantSpellChecker spelling;
};

TEST_F(EnchantDictionaries, LearnsTheFromTeh)
{
    // Runs the whole path with a real dictionary: the detector finds the one word that differs
    // between the two sentences and lets the strategy judge it. The true in the result is the
    // strategy's verdict passed through.
    AlphabeticCorrectionStrategy english(spelling, QStringLiteral("en"), false);
    EXPECT_TRUE(spelling.hasDictionary("en"));
    EXPECT_TRUE(english.isDictionaryWord("the"));
    EXPECT_FALSE(english.isDictionaryWord("teh"));
    const auto result = detectCorrection("I saw teh cat", "I saw the cat", english);
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, (CorrectionResult{"teh", "the", true}));
}

TEST_F(EnchantDictionaries, LanguageWithoutDictionaryIsNoDictionary)
{
    // Confirms the precondition first, since the two verdicts below follow from the rule for
    // languages without a dictionary.
    EXPECT_FALSE(spelling.hasDictionary("haw"));
    AlphabeticCorrectionStrategy hawaiian(spelling, QStringLiteral("haw"), false);
    EXPECT_EQ(hawaiian.evaluateCorrection("jon", "john"), std::nullopt);
    EXPECT_EQ(hawaiian.evaluateCorrection("Jon", "John"), CorrectionVerdict(false));
}

} // namespace
} // namespace velm
