/*
 * Checks two text functions against tables of inputs and expected outputs. Folding removes case,
 * marks and width but keeps the blanks between words, while normalizing also reduces the text to
 * words parted by one blank.
 */
#include "ui/text/SearchFolding.h"

#include <gtest/gtest.h>

using namespace velm;

TEST(SearchFolding, FoldsCaseMarksAndWidth)
{
    const struct {
        const char* text;
        const char* folded;
    } cases[] = {
        {"Café", "cafe"},
        {"ÄRGER Ñandú", "arger nandu"},
        {"ＡＢＣ１２３", "abc123"},      // full-width letters and digits
        {"ﬁne", "fine"},                // ligature split
        {"𝐀𝐁", "ab"},                   // mathematical bold, beyond the basic plane
        {"e\u0301\U0001D165x", "ex"}, // a combining mark beyond the basic plane
        {"", ""},
    };
    // The raw input is printed on failure, because one loop runs all the rows.
    for (const auto& c : cases)
        EXPECT_EQ(foldedForSearch(QString::fromUtf8(c.text)), QString::fromUtf8(c.folded)) << c.text;
}

TEST(SearchFolding, NormalizesToWordsOfLettersAndDigits)
{
    // Apostrophes vanish without parting a word, so "don't" gives "dont", while hyphens, commas
    // and runs of blanks become one blank: "a1,b2" gives "a1 b2".
    const struct {
        const char* text;
        const char* normalized;
    } cases[] = {
        {"Don’t STOP—now!", "dont stop now"},
        {"Café", "cafe"},
        {"?!", ""},
        {"don't", "dont"},
        {"New-York", "new york"},
        {"new  york", "new york"},
        {"  leading and trailing  ", "leading and trailing"},
        {"ｆｕｌｌ　ｗｉｄｔｈ", "full width"}, // ideographic space separates
        {"'''", ""},
        {"a1,b2", "a1 b2"},
        {"日本語 テキスト", "日本語 テキスト"},
        {"😀 smile", "smile"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(normalizedSearchText(QString::fromUtf8(c.text)), QString::fromUtf8(c.normalized)) << c.text;
}

TEST(SearchFolding, LongQueriesStayWholeAndUnhurt)
{
    // Input that is already normalized must come back unchanged at 1,000 characters, so a length
    // cap below that fails here.
    const QString query = QString(1000, QLatin1Char('a'));
    EXPECT_EQ(normalizedSearchText(query), query);
    const QString punctuation = QString(1000, QLatin1Char('.'));
    EXPECT_TRUE(normalizedSearchText(punctuation).isEmpty());
}
