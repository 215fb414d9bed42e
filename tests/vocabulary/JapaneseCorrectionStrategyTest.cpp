/*
 * Checks how Japanese corrections are judged by their written form and their reading. Most tests
 * use a tokenizer with a small table of readings, so the verdicts do not depend on an installed
 * dictionary. The Mecab tests repeat the important cases with the real tokenizer, up to a whole
 * sentence passed through `detectCorrection`. An empty verdict rejects a change, and `false`
 * learns the word without a replacement; no case here expects `true`.
 */
#include "vocabulary/JapaneseCorrectionStrategy.h"

#include "support/LogCapture.h"
#include "vocabulary/CorrectionDetector.h"
#include "vocabulary/MecabTokenizer.h"

#include <QHash>

#include <gtest/gtest.h>

namespace velm {
namespace {

/// The whole text as one token, its reading from a table (none when unknown).
class FakeTokenizer final : public JapaneseTokenizer {
public:
    QList<JapaneseToken> tokenize(const QString& text) override
    {
        if (text.isEmpty())
            return {};
        // A text that is not in the table gets an empty reading from `value`, which stands for a
        // word the dictionary does not know.
        return {{0, text.size(), readings.value(text)}};
    }
    QHash<QString, QString> readings;
};

struct JapaneseCase {
    const char* name;
    QString original;
    QString corrected;
    CorrectionVerdict expected;
    const char* logLine;
};

std::ostream& operator<<(std::ostream& out, const JapaneseCase& row)
{
    return out << row.name;
}

class JapaneseVerdicts : public testing::TestWithParam<JapaneseCase> {};

TEST_P(JapaneseVerdicts, JudgeByFormAndReading)
{
    const auto& row = GetParam();
    test::LogCapture logs;
    FakeTokenizer tokenizer;
    // The first two words are written differently but read the same, which is what the
    // same_reading row needs.
    tokenizer.readings = {{QStringLiteral("制度"), QStringLiteral("せいど")},
                          {QStringLiteral("精度"), QStringLiteral("せいど")},
                          {QStringLiteral("東京"), QStringLiteral("とうきょう")}};
    JapaneseCorrectionStrategy strategy(tokenizer);
    EXPECT_EQ(strategy.evaluateCorrection(row.original, row.corrected), row.expected);
    // The log line is part of the expectation because several rules lead to the same verdict. Only
    // the reason shows which of them decided.
    EXPECT_EQ(logs->count(QString::fromUtf8(row.logLine)), 1) << logs.lines().join(u'\n').toStdString();
}

// Changes of script form or width, and of a trailing long vowel mark, are rejected as no real
// correction. A switch between Latin and kanji is kept in both directions. "はな" and "ぱな" are equal
// once voicing is removed. In similarity_ninety one kana of five differs, which scores 90 and
// misses the required 95.
INSTANTIATE_TEST_SUITE_P(
    Cases, JapaneseVerdicts,
    testing::Values(
        JapaneseCase{"katakana_to_hiragana", "カタカナ", "かたかな", std::nullopt,
                     "is a width/script-form-only change"},
        JapaneseCase{"half_to_full_width", "ｶﾀｶﾅ", "カタカナ", std::nullopt, "is a width/script-form-only change"},
        JapaneseCase{"trailing_mark_removed", "コーヒー", "コーヒ", std::nullopt,
                     "'コーヒー' -> 'コーヒ' differs only by a trailing long vowel mark"},
        JapaneseCase{"trailing_mark_added", "コーヒ", "コーヒー", std::nullopt,
                     "differs only by a trailing long vowel mark"},
        JapaneseCase{"latin_to_kanji", "tokyo", "東京", false, "'tokyo' -> '東京' (script switch, vocab only)"},
        JapaneseCase{"kanji_to_latin", "東京", "Tokyo", false, "(script switch, vocab only)"},
        JapaneseCase{"same_reading", "制度", "精度", false, "'制度' -> '精度' (reading similarity 100, vocab only)"},
        JapaneseCase{"voicing_only", "はな", "ぱな", false, "(voicing only, vocab only)"},
        JapaneseCase{"long_vowel_notation", "とうり", "とおり", false, "(long vowel notation only, vocab only)"},
        JapaneseCase{"similarity_ninety", "あいうえお", "あいうえか", std::nullopt,
                     "'あいうえお' -> 'あいうえか' reading similarity 90 < 95"}),
    [](const auto& info) { return std::string(info.param.name); });

// The first pair is identical and the second differs only in case, and both are still refused: the
// answer does not depend on the words.
TEST(JapaneseCorrectionStrategy, NeverAcceptsAMerge)
{
    FakeTokenizer tokenizer;
    JapaneseCorrectionStrategy strategy(tokenizer);
    EXPECT_EQ(strategy.evaluateMerge("東京タワー", "東京タワー"), std::nullopt);
    EXPECT_EQ(strategy.evaluateMerge("kubotech", "KuboTech"), std::nullopt);
}

TEST(JapaneseCorrectionStrategy, ReadingHelpers)
{
    EXPECT_EQ(JapaneseCorrectionStrategy::readingSimilarity("", ""), 100);
    // Both kinds of voicing mark are removed: が becomes か and ぱ becomes は.
    EXPECT_EQ(JapaneseCorrectionStrategy::withoutVoicing("がぱ"), QStringLiteral("かは"));
    // う after と counts as お, and い after け counts as え. The two results are compared with each
    // other, so the common form itself is not fixed here.
    EXPECT_EQ(JapaneseCorrectionStrategy::longVowelForm("とうけい"),
              JapaneseCorrectionStrategy::longVowelForm("とおけえ"));
    // Full-width Latin letters become narrow lower case, and half-width katakana becomes hiragana.
    EXPECT_EQ(JapaneseCorrectionStrategy::normalizedKana("ＡＢｶﾅ"), QStringLiteral("abかな"));
}

TEST(JapaneseCorrectionStrategy, WordRangesSkipTokensInsideACharacter)
{
    FakeTokenizer tokenizer;
    JapaneseCorrectionStrategy strategy(tokenizer);
    // "e" + combining acute is one character: a token ending between them is dropped.
    class Splitting final : public JapaneseTokenizer {
    public:
        // For the three code units of the text below, the first token ends inside the accented
        // character and the third runs past the end, so both are dropped. The second covers units
        // 0 to 2, which is the first character, and gives the range 0, 1.
        QList<JapaneseToken> tokenize(const QString&) override { return {{0, 1, {}}, {0, 2, {}}, {2, 9, {}}}; }
    } splitting;
    JapaneseCorrectionStrategy splitStrategy(splitting);
    const GraphemeText text(QString::fromUtf8("e\u0301x"));
    EXPECT_EQ(splitStrategy.wordRanges(text), (QList<CharacterRange>{{0, 1}}));
    EXPECT_TRUE(strategy.wordRanges(GraphemeText()).isEmpty());
}

class Mecab : public testing::Test {
protected:
    void SetUp() override
    {
        // Skipping in SetUp keeps the test body from running, so a machine without the dictionary
        // reports a skip and not a failure.
        if (!tokenizer.isAvailable())
            GTEST_SKIP() << "MeCab with IPADIC is not installed (mecab-ipadic-utf8)";
    }
    MecabTokenizer tokenizer;
};

// The real dictionary must give the readings that the table in the verdict tests takes for
// granted.
TEST_F(Mecab, ReadsKanjiAsHiragana)
{
    JapaneseCorrectionStrategy strategy(tokenizer);
    EXPECT_EQ(strategy.kanaReading("制度"), QStringLiteral("せいど"));
    EXPECT_EQ(strategy.kanaReading("精度"), QStringLiteral("せいど"));
    test::LogCapture logs;
    EXPECT_EQ(strategy.evaluateCorrection("制度", "精度"), CorrectionVerdict(false));
    EXPECT_EQ(logs->count(QStringLiteral("reading similarity 100, vocab only")), 1);
    EXPECT_EQ(strategy.evaluateCorrection("とうり", "とおり"), CorrectionVerdict(false));
}

TEST_F(Mecab, TokensTouchAndKeepTheGaps)
{
    const QString text = QStringLiteral("今日は 東京に、行く。 ok");
    const QList<JapaneseToken> tokens = tokenizer.tokenize(text);
    ASSERT_FALSE(tokens.isEmpty());
    EXPECT_EQ(tokens.first().start, 0);
    EXPECT_EQ(tokens.last().end, text.size());
    // MeCab leaves white space out of its words, so the tokenizer has to assign the gaps to a
    // token. If one were lost, each later position would be shifted against the text.
    for (qsizetype i = 1; i < tokens.size(); ++i)
        EXPECT_EQ(tokens[i].start, tokens[i - 1].end) << i;
}

TEST_F(Mecab, DetectsAKanjiCorrectionInASentence)
{
    JapaneseCorrectionStrategy strategy(tokenizer);
    // The sentence has no spaces, so the word boundaries come from the tokenizer alone. The result
    // must be the one changed word, without the particles around it, and the equal reading makes
    // it vocabulary only.
    const auto result = detectCorrection("この制度は高い。", "この精度は高い。", strategy);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->originalWord, QStringLiteral("制度"));
    EXPECT_EQ(result->correctedWord, QStringLiteral("精度"));
    EXPECT_FALSE(result->createReplacement);
}

} // namespace
} // namespace velm
