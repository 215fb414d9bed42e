/*
 * Feeds whole sentences to `dominantLanguageCode` and checks the code it returns, or that it
 * returns none.
 */
#include "vocabulary/DominantLanguage.h"

#include "vocabulary/CorrectionLanguageTable.h"

#include <gtest/gtest.h>

namespace velm {
namespace {

TEST(DominantLanguage, RecognisesTheTextOrAnswersNone)
{
    EXPECT_EQ(dominantLanguageCode("今日は東京の新しい制度について友達と長い時間話しました。"), QStringLiteral("ja"));
    EXPECT_EQ(dominantLanguageCode("We met the whole team this morning and talked about the new schedule for "
                                   "the release of the application."),
              QStringLiteral("en"));
    EXPECT_EQ(dominantLanguageCode("Wir haben heute Morgen mit dem ganzen Team über den neuen Zeitplan für die "
                                   "Veröffentlichung gesprochen."),
              QStringLiteral("de"));
    // Digits and punctuation belong to no language, so the answer must be none, not a guess.
    EXPECT_EQ(dominantLanguageCode("12345 !!! ..."), std::nullopt);
    EXPECT_EQ(dominantLanguageCode(""), std::nullopt);
}

TEST(DominantLanguage, ChineseHasNoCorrectionRules)
{
    const auto code = dominantLanguageCode("我们今天早上和整个团队讨论了新的发布时间表，大家都很满意。");
    ASSERT_TRUE(code);
    // Only the prefix is fixed, so a code with a suffix passes too. The code goes on unchanged to
    // the rules table, which must have no entry for it.
    EXPECT_TRUE(code->startsWith(QStringLiteral("zh")));
    EXPECT_FALSE(correctionLanguageChoice(*code));
}

} // namespace
} // namespace velm
