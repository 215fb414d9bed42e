/*
 * Checks the rules behind the history list as plain function calls, with no window and no stored
 * history. A recording built in memory goes into the paging, reading-view, display-mode and
 * speaker-label functions, and what they return is compared. The paging and reading-view cases sit
 * on both sides of a limit, so a shifted limit fails here. Recordings hold their metadata through
 * a shared pointer, so a copied recording shares it until it is given its own.
 */
#include "ui/history/HistoryListRules.h"

#include "history/RecordingMetadata.h"
#include "ui/history/RecordingDisplayMode.h"

#include <gtest/gtest.h>

namespace velm {
namespace {

// Without a second argument the language model text is absent; QString() makes it present but
// empty. The tests need both states, because an empty text must count as none when the display
// mode is chosen.
Recording recordingWith(const QString& result, std::optional<QString> languageModelText = std::nullopt)
{
    Recording recording;
    recording.metadata = std::make_shared<RecordingMetadata>();
    recording.metadata->result = result;
    recording.metadata->llmResult = languageModelText;
    return recording;
}

TEST(HistoryListRulesTest, AsksForAPageAmongTheLastTwentyRowsOnly)
{
    struct Case {
        qsizetype position;
        bool hasMore;
        bool loading;
        bool expected;
    };
    // With 120 rows the last twenty are positions 100 to 119. So 99 is one too early, and 120 and
    // -1 name no row. At 100 the position is right, but having no further page, or one already
    // loading, still stops the request.
    for (const Case& c : {Case{99, true, false, false}, Case{100, true, false, true}, Case{119, true, false, true},
                          Case{100, false, false, false}, Case{100, true, true, false}, Case{120, true, false, false},
                          Case{-1, true, false, false}})
        EXPECT_EQ(HistoryListRules::shouldRequestNextPage(c.position, 120, c.hasMore, c.loading), c.expected)
            << c.position << " more " << c.hasMore << " loading " << c.loading;
}

TEST(HistoryListRulesTest, LongRecordingsOpenInTheReadingView)
{
    EXPECT_EQ(HistoryListRules::estimatedLineCount(QString(961, QLatin1Char('a'))), 16);
    EXPECT_EQ(HistoryListRules::estimatedLineCount(QStringLiteral("a\nb\nc")), 3);
    // Either measure is enough by itself: 961 characters open with a second argument of 0, and a
    // short text opens with 4, while 959 characters with 3 stay in the list.
    EXPECT_FALSE(HistoryListRules::shouldOpenFullScreen(recordingWith(QString(959, QLatin1Char('a'))), 3));
    EXPECT_TRUE(HistoryListRules::shouldOpenFullScreen(recordingWith(QString(961, QLatin1Char('a'))), 0));
    EXPECT_TRUE(HistoryListRules::shouldOpenFullScreen(recordingWith(QStringLiteral("short")), 4));
    // The spoken text is short here, so the language model text decides, and by its 16 line
    // breaks: 16 characters would be far too few by length.
    EXPECT_TRUE(HistoryListRules::shouldOpenFullScreen(
        recordingWith(QStringLiteral("short"), QString(16, QLatin1Char('\n'))), 0));
    EXPECT_FALSE(HistoryListRules::shouldOpenFullScreen(recordingWith(QString(), QString()), 0));
    Recording noMetadata;
    EXPECT_FALSE(HistoryListRules::shouldOpenFullScreen(noMetadata, 0));
}

TEST(HistoryListRulesTest, TextOfEachDisplayMode)
{
    const Recording both = recordingWith(QStringLiteral("spoken"), QStringLiteral("rewritten"));
    EXPECT_EQ(initialDisplayMode(both), DisplayMode::Ai);
    EXPECT_EQ(copyText(both, DisplayMode::Voice, {}), QStringLiteral("spoken"));
    EXPECT_EQ(copyText(both, DisplayMode::Ai, {}), QStringLiteral("rewritten"));
    EXPECT_EQ(copyText(both, DisplayMode::Speakers, {}), QStringLiteral("spoken"));
    const Recording emptyModel = recordingWith(QStringLiteral("spoken"), QString());
    EXPECT_EQ(initialDisplayMode(emptyModel), DisplayMode::Voice);
    EXPECT_EQ(copyText(emptyModel, DisplayMode::Ai, {}), QStringLiteral("spoken")) << "the text on screen";
    EXPECT_EQ(shownText(emptyModel), QStringLiteral("spoken"));

    HistorySegment first;
    first.start = 5.4f;
    first.text = QStringLiteral(" Hello there.");
    first.speaker = 0;
    first.segments.push_back(RecordingSegment{.text = first.text, .speaker = 0});
    HistorySegment second;
    // The fraction is dropped, not rounded, and minutes run on past 59: 3725 seconds are 62 * 60 +
    // 5, hence "62:05" below.
    second.start = 3725.9f;
    second.text = QStringLiteral("Hi.");
    second.speaker = 1;
    second.segments.push_back(RecordingSegment{.text = second.text, .speaker = 1});
    EXPECT_EQ(copyText(both, DisplayMode::Speakers, {first, second}),
              QStringLiteral("00:05 Speaker 1\nHello there.\n\n62:05 Speaker 2\nHi."));
    // Of a meeting read bounded, the copy says how many segments it leaves out.
    Recording bounded = both;
    // Copying a Recording copies only the pointer. Writing the count through it would change
    // `both` as well, which is used again below.
    auto boundedMetadata = std::make_shared<RecordingMetadata>(*both.metadata);
    boundedMetadata->omittedSegmentCount = 42;
    bounded.metadata = boundedMetadata;
    EXPECT_EQ(copyText(bounded, DisplayMode::Speakers, {first, second}),
              QStringLiteral("00:05 Speaker 1\nHello there.\n\n62:05 Speaker 2\nHi.\n\n") + omittedSegmentsLine(42));

    // Blank blocks fall back to the transcription.
    HistorySegment blank;
    blank.text = QStringLiteral("  ");
    blank.speaker = 0;
    EXPECT_EQ(copyText(both, DisplayMode::Speakers, {blank}), QStringLiteral("spoken"));

    // Without any text there is nothing to copy: the placeholder is shown only.
    const Recording silent = recordingWith(QString());
    EXPECT_TRUE(shownText(silent).isEmpty());
    EXPECT_EQ(copyText(silent, initialDisplayMode(silent), {}), QString());
}

TEST(HistoryListRulesTest, SpeakerLabelsCountFromOneAndSkipBlankNames)
{
    Recording recording = recordingWith(QStringLiteral("spoken"));
    recording.metadata->speakers = {RecordingSpeaker{.name = QStringLiteral("   "), .number = 1},
                                    RecordingSpeaker{.name = QStringLiteral(" Ana "), .number = 2}};
    const QList<qint64> fromZero = {0, 1, 2};
    EXPECT_EQ(transcriptSpeakerLabel(0, recording, fromZero), QStringLiteral("Speaker 1"));
    EXPECT_EQ(transcriptSpeakerLabel(1, recording, fromZero), QStringLiteral("Speaker 2")) << "blank stored name";
    EXPECT_EQ(transcriptSpeakerLabel(2, recording, fromZero), QStringLiteral("Ana"));
    // The label depends on the ids in the list, not on the id alone: 1 is "Speaker 2" among 0, 1,
    // 2 but "Speaker 1" among 1, 3.
    EXPECT_EQ(transcriptSpeakerLabel(1, recording, {1, 3}), QStringLiteral("Speaker 1"));
    EXPECT_EQ(transcriptSpeakerLabel(std::nullopt, recording, fromZero), std::nullopt);
}

} // namespace
} // namespace velm
