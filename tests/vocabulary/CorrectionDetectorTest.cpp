/*
 * Checks how a pasted text and the later content of its field are compared to find one changed
 * word or one merge of two words. The table runs `detectCorrection` over text pairs, and the
 * separate tests cover its helpers, its limits and its logging. FakeStrategy replaces the language
 * rules: it gives a fixed verdict and records what it was asked, which tells a refusal by the
 * detector from one by the strategy. LogCapture has to exist before the call whose lines a test
 * looks for.
 */
#include "vocabulary/CorrectionDetector.h"

#include "FakeStrategy.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace velm {
namespace {

using test::FakeStrategy;

// An empty `expected` means that nothing may be learned from the pair. `logLine` can be just a
// part of the logged line.
struct DetectorCase {
    const char* name;
    QString pasted;
    QString field;
    std::optional<CorrectionResult> expected;
    const char* logLine; // a line that must appear, or nullptr
};

// googletest prints a failing parameter through this operator, so the report shows the row's name.
std::ostream& operator<<(std::ostream& out, const DetectorCase& row)
{
    return out << row.name;
}

class DetectorTable : public testing::TestWithParam<DetectorCase> {};

TEST_P(DetectorTable, FindsTheOneWorthyChange)
{
    const auto& row = GetParam();
    test::LogCapture logs;
    FakeStrategy strategy;
    const auto result = detectCorrection(row.pasted, row.field, strategy);
    // This check is fatal because the lines below dereference the result. The captured log is
    // printed with it, since it holds the reason for a rejection.
    ASSERT_EQ(result.has_value(), row.expected.has_value()) << logs.lines().join(u'\n').toStdString();
    if (row.expected) {
        EXPECT_EQ(result->originalWord, row.expected->originalWord);
        EXPECT_EQ(result->correctedWord, row.expected->correctedWord);
        EXPECT_EQ(result->createReplacement, row.expected->createReplacement);
    }
    if (row.logLine) {
        EXPECT_GE(logs->count(QString::fromUtf8(row.logLine)), 1) << logs.lines().join(u'\n').toStdString();
    }
}

const QString smyth = QStringLiteral("I met John Smyth today");

// FakeStrategy accepts everything by default, so a row that expects nothing is refused by the
// detector itself. "Kubo Tech" against "KuboTech" goes from two words to one and is a merge;
// against "KuboTech team" both sides have two words and nothing is found. In grapheme_clusters the
// e and its combining accent are two code units but one character, and the result must keep them
// together.
INSTANTIATE_TEST_SUITE_P(
    Cases, DetectorTable,
    testing::Values(
        DetectorCase{"single_word", smyth, "I met John Smith today", CorrectionResult{"Smyth", "Smith", true}, nullptr},
        DetectorCase{"pasted_twice_unchanged", smyth, smyth + " " + smyth, std::nullopt, nullptr},
        DetectorCase{"edits_around", smyth, "Hello. I met John Smith today and left",
                     CorrectionResult{"Smyth", "Smith", true}, nullptr},
        DetectorCase{"two_words_changed", smyth, "I met Jon Smith today", std::nullopt,
                     "[VocabCapture] reject: no single-word change found"},
        DetectorCase{"letters_appended_at_word_end", "Smyth today", "Smythe today", std::nullopt,
                     "reject: no single-word change found"},
        DetectorCase{"punctuation_added", smyth, "I met John Smith, today", CorrectionResult{"Smyth", "Smith", true},
                     nullptr},
        DetectorCase{"merge", "the Kubo Tech team", "the KuboTech team",
                     CorrectionResult{"Kubo Tech", "KuboTech", true}, "detected merge: 'Kubo Tech' -> 'KuboTech'"},
        DetectorCase{"merge_of_two_words", "Kubo Tech", "KuboTech", CorrectionResult{"Kubo Tech", "KuboTech", true},
                     nullptr},
        DetectorCase{"two_word_field_no_merge", "Kubo Tech", "KuboTech team", std::nullopt, nullptr},
        DetectorCase{"spacing_only", "the Kubo Tech team", "the  Kubo Tech  team", std::nullopt, nullptr},
        DetectorCase{"empty_field", smyth, "", std::nullopt, "reject: pasted text region not found in field text"},
        DetectorCase{"grapheme_clusters", QString::fromUtf8("caf\u00e9 Zoe\u0301 bar"),
                     QString::fromUtf8("caf\u00e9 Zo\u00eb bar"),
                     CorrectionResult{QString::fromUtf8("Zoe\u0301"), QString::fromUtf8("Zo\u00eb"), true}, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// With the punctuation stripped, "Smith." and "Smith!" are both "Smith". The detector still passes
// such a pair on, so a strategy has to reject equal words itself.
TEST(CorrectionDetector, PunctuationOnlyChangeReachesTheStrategyAsEqualWords)
{
    FakeStrategy strategy;
    strategy.verdict = std::nullopt;
    EXPECT_FALSE(detectCorrection("I met Smith.", "I met Smith!", strategy));
    ASSERT_EQ(strategy.corrections.size(), 1);
    EXPECT_EQ(strategy.corrections.first(), std::pair(QStringLiteral("Smith"), QStringLiteral("Smith")));
    EXPECT_TRUE(strategy.merges.isEmpty()) << "unchanged words never try a merge";
}

TEST(CorrectionDetector, RejectedVerdictGivesNothing)
{
    FakeStrategy strategy;
    strategy.verdict = std::nullopt;
    EXPECT_FALSE(detectCorrection(smyth, "I met John Smith today", strategy));
    // One recorded question shows that the detector did find the change and that the verdict was
    // what stopped it.
    EXPECT_EQ(strategy.corrections.size(), 1);
}

TEST(CorrectionDetector, TwoDifferentCandidatesAreNotTrusted)
{
    // Two copies of the pasted text, each corrected differently.
    test::LogCapture logs;
    FakeStrategy strategy;
    // The first copy gives car -> cat and the second car -> cap. The strategy accepts both, so the
    // detector cannot tell which one was meant and returns nothing.
    EXPECT_FALSE(detectCorrection("red car", "red cat and red cap", strategy));
    EXPECT_EQ(logs->count(QStringLiteral("reject: more than one candidate correction looked valid")), 1);
    EXPECT_EQ(strategy.corrections.size(), 2);
}

// Pasted text that occurs twice must still give a region equal to the text itself. Empty pasted
// text gives no regions at all.
TEST(CorrectionDetector, CandidateRegionsOfRepeatedPastedText)
{
    FakeStrategy strategy;
    const QStringList regions = candidateRegions("a b", "a b a b", strategy);
    ASSERT_FALSE(regions.isEmpty());
    EXPECT_TRUE(regions.contains(QStringLiteral("a b")));
    EXPECT_EQ(candidateRegions("", "x", strategy), QStringList{});
}

TEST(CorrectionDetector, WordsOfTextDropPunctuation)
{
    // The "..." has nothing left once its punctuation is stripped, so it yields no word instead of
    // an empty one.
    EXPECT_EQ(wordsOfText(" Hello, world!  ... ok\n"), (QStringList{"Hello", "world", "ok"}));
}

TEST(CorrectionDetector, LogsNoFieldOrPastedText)
{
    test::LogCapture logs;
    FakeStrategy strategy;
    strategy.verdict = std::nullopt;
    const QString secret = QStringLiteral("confidential quarterly numbers");
    // The log may name the words of a change, as the merge line in the table does, but not the
    // text around them. The first call has a change to judge and the second an empty field.
    detectCorrection("hello wrld", secret + " hello world", strategy);
    detectCorrection("hello wrld", QString(), strategy);
    for (const auto& line : logs.lines())
        EXPECT_FALSE(line.contains(QStringLiteral("confidential"))) << line.toStdString();
}

TEST(CorrectionDetector, SkipsFieldsTooLongToCompare)
{
    test::LogCapture logs;
    FakeStrategy strategy;
    // The added " Smith" takes the field six characters past the limit. It must be turned away
    // before the strategy is asked anything.
    const QString huge = QString(maximumComparedFieldLength, u'x') + QStringLiteral(" Smith");
    EXPECT_FALSE(detectCorrection("Smyth", huge, strategy));
    EXPECT_TRUE(strategy.corrections.isEmpty());
    EXPECT_EQ(logs->count(QStringLiteral("too long to compare")), 1);
}

TEST(CorrectionDetector, DecidesOnATwoThousandCharacterField)
{
    FakeStrategy strategy;
    QString field;
    // The filler is 27 characters, so the loop stops after 75 rounds at 2025, and the sentence
    // brings the field to 2047. The corrected copy stands at the very end, so the search has to
    // get through all the filler.
    while (field.size() < 2000)
        field += QStringLiteral("lorem ipsum dolor sit amet ");
    field += QStringLiteral("I met John Smith today");
    const auto result = detectCorrection(smyth, field, strategy);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->correctedWord, QStringLiteral("Smith"));
}

} // namespace
} // namespace velm
