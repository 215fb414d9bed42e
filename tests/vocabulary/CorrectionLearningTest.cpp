/*
 * Checks what is stored once a correction has been found, and which rules a language key selects.
 * The learning tests fill the settings with `startWith`, call `learnCorrection`, and compare the
 * returned outcome with the active settings; the table also looks at the saved file and the log.
 * `startWith` has to come first, as the result depends on which words and replacements are already
 * known. The language table is tested by itself, without settings.
 */
#include "vocabulary/CorrectionLearner.h"

#include "SettingsOnDisk.h"
#include "support/LogCapture.h"
#include "vocabulary/CorrectionLanguageTable.h"

#include <gtest/gtest.h>

namespace velm {
namespace {

using SettingsLearning = test::SettingsOnDisk;

// The two lists are the state before learning and the two `adds` flags are what must change. The
// correction is "Kubo Tech" -> "KuboTech" in each row, so only `createReplacement` and the
// starting state vary.
struct LearningCase {
    const char* name;
    bool createReplacement;
    QStringList vocabulary;
    QStringList replacementOriginals;
    bool addsWord;
    bool addsReplacement;
    const char* logLine;
};

std::ostream& operator<<(std::ostream& out, const LearningCase& row)
{
    return out << row.name;
}

// SettingsOnDisk already is a googletest fixture. WithParamInterface adds just the parameter,
// where TestWithParam would bring in a second Test base.
class LearningDecisions : public test::SettingsOnDisk, public testing::WithParamInterface<LearningCase> {};

TEST_P(LearningDecisions, FollowTheTable)
{
    const auto& row = GetParam();
    // The existing replacements lead to "Other", so the count of entries that lead to "KuboTech"
    // below sees only a newly learned one.
    QList<Replacement> replacements;
    for (const auto& original : row.replacementOriginals)
        replacements.append(Replacement::make(original, "Other"));
    startWith(row.vocabulary, replacements);
    // Created after `startWith`, so that lines logged while the settings are filled do not count.
    test::LogCapture logs;

    const LearnOutcome outcome = learnCorrection({"Kubo Tech", "KuboTech", row.createReplacement}, settings);

    EXPECT_EQ(outcome.addedWord, row.addsWord);
    EXPECT_EQ(outcome.addedReplacement, row.addsReplacement);
    const Settings& now = settings.activeSettings();
    // This count is case-sensitive. A start of "kubotech" must leave it at 0 and a start of
    // "KuboTech" at 1, which shows that a known word is neither rewritten nor added twice.
    EXPECT_EQ(now.vocabulary.count("KuboTech"), row.addsWord ? 1 : row.vocabulary.count("KuboTech"));
    const auto added = std::count_if(now.replacements.begin(), now.replacements.end(),
                                     [](const Replacement& r) { return r.with == u"KuboTech"; });
    EXPECT_EQ(added, row.addsReplacement ? 1 : 0);
    // The search includes the quotes and the exact case, so neither "KUBOTECH" nor "Kubo Tech" in
    // the file matches. It ties the saved file to the same outcome as the settings in memory.
    EXPECT_EQ(fileText().contains("\"KuboTech\""),
              row.addsWord || row.addsReplacement || row.vocabulary.contains("KuboTech"));
    EXPECT_EQ(logs->count(QString::fromUtf8(row.logLine)), 1) << logs.lines().join(u'\n').toStdString();
}

// Known entries are matched without regard to case: "kubotech" blocks the word, and "kubo tech"
// blocks the replacement. The two are decided separately, so one can be added while the other is
// already there, and the log line names just what was saved.
INSTANTIATE_TEST_SUITE_P(
    Cases, LearningDecisions,
    testing::Values(LearningCase{"word_only_new",
                                 false,
                                 {"alpha"},
                                 {},
                                 true,
                                 false,
                                 "[VocabCapture] learned 'KuboTech' (was 'Kubo Tech') — saved vocab"},
                    LearningCase{"word_only_known_other_case",
                                 false,
                                 {"kubotech"},
                                 {},
                                 false,
                                 false,
                                 "no capture: 'KuboTech' already in vocabulary and replacements"},
                    LearningCase{"both_new", true, {}, {}, true, true, "— saved vocab replacement"},
                    LearningCase{"replacement_only", true, {"KuboTech"}, {}, false, true, "— saved replacement"},
                    LearningCase{"word_when_replacement_exists", true, {}, {"kubo tech"}, true, false, "— saved vocab"},
                    LearningCase{"nothing_when_both_exist",
                                 true,
                                 {"KUBOTECH"},
                                 {"Kubo Tech"},
                                 false,
                                 false,
                                 "already in vocabulary and replacements"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsLearning, LearnedLineGoesToTheDefaultLevel)
{
    startWith({}, {});
    test::LogCapture logs;
    learnCorrection({"teh", "the", false}, settings);
    // The level is checked as well as the text, so moving this line to another level fails here.
    EXPECT_EQ(logs->levelOf(QStringLiteral("learned 'the'")), LogLevel::info);
}

TEST_F(SettingsLearning, BlankWordIsRefusedBySettings)
{
    startWith({"alpha"}, {});
    // The corrected word is just two spaces. The outcome must report that nothing was added, and
    // the vocabulary must stay as it was.
    const LearnOutcome outcome = learnCorrection({"x", "  ", false}, settings);
    EXPECT_FALSE(outcome.addedWord);
    EXPECT_EQ(settings.activeSettings().vocabulary, QStringList{"alpha"});
}

TEST(CorrectionLanguageTable, ChoosesRulesByExactKey)
{
    struct Row {
        const char* language;
        std::optional<CorrectionStrategyKind> kind;
        const char* spellCheck;
        bool capitalizes;
    };
    // Keys are not normalised. "no" is a key and selects the "nb" spelling dictionary, but "nb"
    // itself is not a key, and "EN" is not found although "en" is. A region may select its own
    // dictionary, as "en-UK" does with en_GB, or share one, as "de-CH" does with "de".
    const Row rows[] = {
        {"en", CorrectionStrategyKind::alphabetic, "en", false},
        {"en-UK", CorrectionStrategyKind::alphabetic, "en_GB", false},
        {"de", CorrectionStrategyKind::alphabetic, "de", true},
        {"de-CH", CorrectionStrategyKind::alphabetic, "de", true},
        {"lb", CorrectionStrategyKind::alphabetic, "lb", true},
        {"pt", CorrectionStrategyKind::alphabetic, "pt_BR", false},
        {"nl-BE", CorrectionStrategyKind::alphabetic, "nl", false},
        {"no", CorrectionStrategyKind::alphabetic, "nb", false},
        {"haw", CorrectionStrategyKind::alphabetic, "haw", false},
        {"ja", CorrectionStrategyKind::japanese, "", false},
        {"zh", std::nullopt, "", false},
        {"nb", std::nullopt, "", false},
        {"EN", std::nullopt, "", false},
        {"auto", std::nullopt, "", false},
    };
    for (const auto& row : rows) {
        const auto choice = correctionLanguageChoice(QString::fromLatin1(row.language));
        ASSERT_EQ(choice.has_value(), row.kind.has_value()) << row.language;
        // The assertion above has shown that no choice was expected here, and the lines below
        // dereference it.
        if (!choice)
            continue;
        EXPECT_EQ(choice->kind, *row.kind) << row.language;
        // The spelling and capitalisation columns apply to alphabetic rules alone, so they are not
        // compared for the "ja" row.
        if (choice->kind == CorrectionStrategyKind::alphabetic) {
            EXPECT_EQ(choice->alphabetic.spellCheckLanguage, QString::fromLatin1(row.spellCheck)) << row.language;
            EXPECT_EQ(choice->alphabetic.capitalizesCommonNouns, row.capitalizes) << row.language;
        }
    }
}

} // namespace
} // namespace velm
