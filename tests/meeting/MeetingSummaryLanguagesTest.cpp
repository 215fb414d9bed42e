/*
 * Checks how the language and title of a summary are chosen, and when a transcript holds too
 * little speech to summarise. Tracked language spans win over what the text looks like; without
 * spans a set language decides, and only "auto" falls back to detection from the text. The title
 * test changes the default locale of the whole process and sets it again at its end.
 */
#include "meeting/notes/MeetingSummaryLanguages.h"

#include "transcription/RecordingSegment.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <limits>

using namespace velm;
using namespace velm::MeetingSummaryLanguages;

namespace {

// This text and the English one are of similar length, so the two joined form an even mix that
// must not be recognised as either.
const char* kGerman =
    "Ann: Wir haben heute über das Budget für das nächste Quartal gesprochen und beschlossen, dass wir zwei neue "
    "Entwickler einstellen.\nBo: Ja, und die Marketingabteilung bekommt etwas mehr Geld für die Messe im Herbst, "
    "weil die letzte sehr erfolgreich war.";
const char* kEnglish =
    "Ann: We talked about the budget for the next quarter and decided that we will hire two new developers.\nBo: "
    "Yes, and the marketing team gets a little more money for the trade fair in the autumn because the last one "
    "went very well.";

} // namespace

TEST(MeetingSummaryLanguagesTest, TrackedSpeechChoosesPrimaryAndSecondary)
{
    struct Case {
        const char* name;
        QList<LanguageSpan> spans;
        SummaryLanguages expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Of 100 s in all, 25 s of English are enough for a second language and 24 s are not. "zh-TW"
    // is counted as "zh". Spans that end before they start, have an undefined end or say "auto"
    // add nothing. On equal totals the language that appears first leads.
    const Case cases[] = {
        {"quarter", {{0, 60, "de"}, {60, 85, "en"}, {85, 100, "fr"}}, {"de", "en"}},
        {"below a quarter", {{0, 60, "de"}, {60, 84, "en"}, {84, 100, "fr"}}, {"de", std::nullopt}},
        {"folded and invalid",
         {{0, 10, "zh-TW"}, {10, 20, "zh"}, {30, 20, "en"}, {0, nan, "en"}, {0, 50, "auto"}},
         {"zh", std::nullopt}},
        {"equal totals keep first appearance", {{0, 30, "fr"}, {30, 60, "de"}}, {"fr", "de"}},
        {"equal totals other order", {{0, 30, "de"}, {30, 60, "fr"}}, {"de", "fr"}},
    };
    // The text is English on purpose: if the spans were ignored, the result would be "en" alone.
    for (const Case& entry : cases)
        EXPECT_EQ(summaryLanguages(entry.spans, "auto", kEnglish), entry.expected) << entry.name;

    // The set language wins over the German text and is cut down to its base code.
    EXPECT_EQ(summaryLanguages({}, "en-UK", kGerman), (SummaryLanguages{"en", std::nullopt}));
    EXPECT_EQ(summaryLanguages({}, "auto", kGerman), (SummaryLanguages{"de", std::nullopt}));
}

TEST(MeetingSummaryLanguagesTest, RecognisesFixedTexts)
{
    EXPECT_EQ(detectedLanguage(kGerman), "de");
    EXPECT_EQ(detectedLanguage(kEnglish), "en");
    // Apart from the speaker labels there are only digits and punctuation, so there is nothing to
    // detect.
    EXPECT_EQ(detectedLanguage("Ann: 12, 13; 14!\nBo: 15 %"), std::nullopt);
    // Half German, half English: no language reaches the threshold.
    EXPECT_EQ(detectedLanguage(QString::fromUtf8(kGerman) + "\n" + kEnglish), std::nullopt);
}

TEST(MeetingSummaryLanguagesTest, CountsWordsOfSpeechOnly)
{
    // Two lines of twelve words make 24. Counting the labels as well would give 26 and hide the
    // limit, which lies at 25 words.
    const QString words24 = QStringLiteral("Ann: one two three four five six seven eight nine ten eleven twelve\n"
                                           "Bo: one two three four five six seven eight nine ten eleven twelve");
    EXPECT_TRUE(isTooLittleSaid(words24, " \n"));
    EXPECT_FALSE(isTooLittleSaid(words24 + " thirteen", ""));
    // Any notes that are not blank are enough, however few words were spoken.
    EXPECT_FALSE(isTooLittleSaid(words24, "x"));
    EXPECT_TRUE(isTooLittleSaid("", ""));
}

TEST(MeetingSummaryLanguagesTest, TitlesPreferWhatIsGiven)
{
    // The date in a title follows the default locale, so the expected "Mar 5, 2026" needs a fixed
    // one.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QDateTime date(QDate(2026, 3, 5), QTime(10, 0));
    // The speaker label counts as one of the six words taken from the transcript.
    EXPECT_EQ(generatedTitle("Ann: one two three four five six seven", date),
              QString::fromUtf8("Mar 5, 2026 \u2014 Ann: one two three four five"));
    EXPECT_EQ(generatedTitle(" \n ", date), QString::fromUtf8("Meeting \u2014 Mar 5, 2026"));
    // A given title wins, then the model's, then a generated one. Blank titles are passed over.
    EXPECT_EQ(resolvedTitle("  Board  ", "Model title", "", date), "Board");
    EXPECT_EQ(resolvedTitle("   ", "Model title", "", date), "Model title");
    EXPECT_EQ(resolvedTitle("", "", "", date), QString::fromUtf8("Meeting \u2014 Mar 5, 2026"));
    // Runs even when a check above fails, as EXPECT does not leave the test. Tests after this one
    // see the C locale.
    QLocale::setDefault(QLocale::c());
}

TEST(MeetingSummaryLanguagesTest, SpansComeFromSegmentsWithALanguage)
{
    // The middle segment is left without a language and must not produce a span.
    std::vector<RecordingSegment> segments(3);
    segments[0].start = 0;
    segments[0].end = 2;
    segments[0].language = "de";
    segments[2].start = 4;
    segments[2].end = 6;
    segments[2].language = "en";
    EXPECT_EQ(languageSpans(segments), (QList<LanguageSpan>{{0, 2, "de"}, {4, 6, "en"}}));
}
