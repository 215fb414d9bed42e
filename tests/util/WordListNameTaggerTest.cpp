/*
 * Checks how a word list decides which words are names, and how capitalisation in running text
 * relies on that decision. The first tests write their own list or point to an absent one, so
 * their results do not depend on the machine; the last uses the system's list and needs it
 * installed.
 */
#include "util/WordListNameTagger.h"
#include "util/ContextCapitalization.h"

#include "support/SkipOrFail.h"
#include "support/TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace velm;

TEST(WordListNameTagger, NameWhenOnlyTheCapitalisedFormIsListed)
{
    test::TempDir dir;
    const QString path =
        dir.write("words", "Paris\nParis's\nBill\nbill\nthen\nNASA\nMcDonald\nZ\u00fcrich\nI\ni\nI'm\nI'll\nO'Brien\n");
    const WordListNameTagger tagger(path);
    struct Case {
        const char* text;
        bool expected;
    };
    // Contractions and possessives are judged by the word they are built on.
    const Case cases[] = {
        {"Paris", true},   {"paris", true},      {"PARIS", true},   {"Paris's", true},    {"Paris,", true},
        {"(Paris)", true}, {"Bill", false},      {"Then", false},   {"NASA", true},       {"McDonald", true},
        {"Zürich", true},  {"Unknown", false},   {"", false},       {"...", false},       {"'Paris'", true},
        {"I'm", false},    {"I\u2019ll", false}, {"Bill's", false}, {"McDonald's", true}, {"Paris\u2019s", true},
        {"O'Brien", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tagger.containsName(QString::fromUtf8(c.text)), c.expected) << c.text;
}

TEST(WordListNameTagger, WordTokensLeavePunctuationAndWhitespaceOut)
{
    // An apostrophe inside a word stays, but quotes around one are stripped.
    EXPECT_EQ(WordListNameTagger::wordTokens("Hello, world's 'end' 42!"),
              (QStringList{"Hello", "world's", "end", "42"}));
    EXPECT_EQ(WordListNameTagger::wordTokens(" ... "), QStringList{});
}

TEST(WordListNameTagger, MissingListMakesNothingAName)
{
    test::TempDir dir;
    const WordListNameTagger tagger(dir.filePath("absent"));
    // A list that cannot be found is no error: the tagger answers false for everything.
    EXPECT_FALSE(tagger.containsName("Paris"));
    // Capitalisation then lower-cases as for any other word.
    EXPECT_EQ(applyContextCapitalization("Paris is nice", QString("t"), false, tagger), "paris is nice");
}

TEST(WordListNameTagger, SystemListKeepsPlaceNamesCapitalised)
{
    // The calls below pass no tagger and expect answers that need a real word list.
    if (!QFile::exists(WordListNameTagger::kSystemWordListPath))
        SKIP_OR_FAIL_UNDER_CI("no system word list (wamerican)");
    EXPECT_EQ(applyContextCapitalization("Boston in spring", QString("t"), false), "Boston in spring");
    EXPECT_EQ(applyContextCapitalization("Then we go", QString(","), false), "then we go");
    // Only the bare pronoun keeps its capital.
    EXPECT_EQ(applyContextCapitalization("I'm here", QString("d"), false), "i'm here");
    EXPECT_EQ(applyContextCapitalization("I think so", QString("d"), false), "I think so");
}
