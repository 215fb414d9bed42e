/*
 * Pins the vocabulary hint built for a language and the names of languages in several interface
 * languages, including the fallbacks.
 */
#include "modes/Language.h"

#include <gtest/gtest.h>

using velm::Language;

TEST(LanguageHint, JoinsWordsAfterTheSentenceOfTheLanguage)
{
    // Words are joined with a comma and a space, and a full stop closes the hint.
    EXPECT_EQ(Language::vocabularyHint(QStringLiteral("en"), {QStringLiteral("Velmo"), QStringLiteral("Brontel")}),
              QStringLiteral("Hey, here are some of the names and words that might be used Velmo, Brontel."));
    // An unknown code falls back to English; "auto" has no sentence, so the hint starts with a space.
    EXPECT_TRUE(
        Language::vocabularyHint(QStringLiteral("EN"), {QStringLiteral("x")}).startsWith(QStringLiteral("Hey,")));
    EXPECT_EQ(Language::vocabularyHint(QStringLiteral("auto"), {QStringLiteral("x")}), QStringLiteral(" x."));
}

TEST(LanguageHint, LocalizedNames)
{
    struct Case {
        const char* code;
        const char* interfaceLanguage;
        QString expected;
    };
    // An empty interface language gives the English name. The variant in brackets is translated
    // too: "zh-TW" shown in German gives "Chinesisch (Traditionell)".
    const Case cases[] = {
        {"auto", "en", QStringLiteral("Automatic")},
        {"zh-TW", "en", QStringLiteral("Chinese (Traditional)")},
        {"en-UK", "", QStringLiteral("English (British)")},
        {"de", "fr", QStringLiteral("allemand")},
        {"zh-TW", "de", QStringLiteral("Chinesisch (Traditionell)")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Language::find(QString::fromLatin1(c.code)).localizedName(QString::fromLatin1(c.interfaceLanguage)),
                  c.expected)
            << c.code << " in " << c.interfaceLanguage;
}
