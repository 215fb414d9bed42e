/*
 * Checks the static helpers of SegmentTimeline against small hand-made recordings: time labels,
 * finding the block and the piece at a playback position, speaker labels and piece colours. The
 * lookup tests build their blocks with block() and compare optional indexes, where nullopt stands
 * for "nothing here". NaN and infinite times are fed in beside ordinary ones, since the helpers
 * have to give an answer for them too. No test needs a widget or an event loop, and none shares
 * state with another.
 */
#include "ui/history/SegmentTimeline.h"

#include "history/RecordingMetadata.h"

#include <gtest/gtest.h>

#include <limits>

namespace velm {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// Gives the block a single piece with the same range and speaker, so block and piece agree unless
// a test replaces the pieces.
HistorySegment block(float start, float end, std::optional<qint64> speaker = std::nullopt)
{
    HistorySegment segment;
    segment.id = QUuid::createUuid();
    segment.start = start;
    segment.end = end;
    segment.speaker = speaker;
    RecordingSegment piece;
    piece.start = start;
    piece.end = end;
    piece.speaker = speaker;
    piece.text = QStringLiteral("words");
    segment.segments.push_back(piece);
    return segment;
}

TEST(SegmentTimelineTest, TimeLabels)
{
    // Seconds are cut off, not rounded: 75.9 gives 01:15 and 59.99 stays 00:59. Minutes run on
    // past the hour, so 3725 s is 62 * 60 + 5 and reads 62:05.
    const QList<std::pair<float, QString>> cases{
        {0.f, "00:00"},  {75.9f, "01:15"},     {3725.f, "62:05"},     {59.99f, "00:59"},
        {kNaN, "--:--"}, {kInfinity, "--:--"}, {-kInfinity, "--:--"}, {-3.f, "--:--"},
    };
    for (const auto& [start, label] : cases)
        EXPECT_EQ(SegmentTimeline::timeLabel(start), label) << start;
}

TEST(SegmentTimelineTest, FindsTheBlockHoldingAPosition)
{
    const std::vector<HistorySegment> sorted{block(0, 2), block(3, 5), block(5.5f, 9), block(10, 12)};
    struct Case {
        float position;
        std::optional<qsizetype> expected;
    };
    // Both ends of a block count as inside: 2 belongs to block 0 and 9 to block 2, while 2.5 falls
    // in the gap before block 1.
    for (const Case& c :
         {Case{0, 0}, Case{2, 0}, Case{2.5f, std::nullopt}, Case{4, 1}, Case{9, 2}, Case{11, 3},
          Case{12.5f, std::nullopt}, Case{-1, std::nullopt}, Case{kNaN, std::nullopt}, Case{kInfinity, std::nullopt}})
        EXPECT_EQ(SegmentTimeline::blockIndexAt(sorted, c.position), c.expected) << c.position;
    EXPECT_EQ(SegmentTimeline::blockIndexAt({}, 1), std::nullopt);

    // Unsorted, overlapping or damaged blocks: the first block holding the
    // position, found by a scan, where a binary search would miss it.
    const std::vector<HistorySegment> unsorted{block(10, 12), block(0, 2), block(kNaN, 3), block(5, 9), block(4, 6)};
    // 5.5 lies in both 5–9 (index 3) and 4–6 (index 4), and the lower index wins. 3 finds nothing
    // although one block ends there, because that block's start is NaN.
    for (const Case& c : {Case{1, 1}, Case{11, 0}, Case{5.5f, 3}, Case{4.5f, 4}, Case{3, std::nullopt}})
        EXPECT_EQ(SegmentTimeline::blockIndexAt(unsorted, c.position), c.expected) << c.position;
}

TEST(SegmentTimelineTest, MarksThePlayingPieceOnlyWhilePlaying)
{
    HistorySegment segment = block(0, 10);
    segment.segments.clear();
    // The pieces leave a gap from 3 to 4 and touch at 7, which gives one position held by no piece
    // and one held by two.
    for (auto [start, end] : {std::pair{0.f, 3.f}, {4.f, 7.f}, {7.f, 10.f}}) {
        RecordingSegment piece;
        piece.start = start;
        piece.end = end;
        segment.segments.push_back(piece);
    }
    EXPECT_EQ(SegmentTimeline::pieceIndexAt(segment, 5, true), 1);
    EXPECT_EQ(SegmentTimeline::pieceIndexAt(segment, 7, true), 1); // first piece holding it
    EXPECT_EQ(SegmentTimeline::pieceIndexAt(segment, 3.5f, true), std::nullopt);
    EXPECT_EQ(SegmentTimeline::pieceIndexAt(segment, 5, false), std::nullopt);
    EXPECT_EQ(SegmentTimeline::pieceIndexAt(segment, kNaN, true), std::nullopt);
}

TEST(SegmentTimelineTest, SpeakerLabelsCountFromOneAndPreferStoredNames)
{
    Recording recording;
    recording.metadata = std::make_shared<RecordingMetadata>();
    const std::vector<HistorySegment> fromZero{block(0, 1, 0), block(1, 2, 1)};
    const auto zeroNumbers = SegmentTimeline::allSpeakerNumbers(fromZero);
    EXPECT_EQ(zeroNumbers, (QList<qint64>{0, 1}));
    EXPECT_EQ(SegmentTimeline::speakerLabel(recording, 0, zeroNumbers), QStringLiteral("Speaker 1"));
    EXPECT_EQ(SegmentTimeline::speakerLabel(recording, 1, zeroNumbers), QStringLiteral("Speaker 2"));

    // The number shown depends on the whole list, not on the speaker alone: speaker 1 was "Speaker
    // 2" when the list held a 0, and is "Speaker 1" here. The repeated 2 changes nothing.
    const QList<qint64> fromOne{1, 2, 2};
    EXPECT_EQ(SegmentTimeline::speakerLabel(recording, 1, fromOne), QStringLiteral("Speaker 1"));
    EXPECT_EQ(SegmentTimeline::speakerLabel(recording, 2, fromOne), QStringLiteral("Speaker 2"));

    // Two names are stored for speaker 2: the first is taken, and its markup characters come back
    // unchanged.
    recording.metadata->speakers = {{QStringLiteral("<b>Ada</b>"), 2}, {QStringLiteral("Other"), 2}};
    EXPECT_EQ(SegmentTimeline::speakerLabel(recording, 2, fromOne), QStringLiteral("<b>Ada</b>"));
}

TEST(SegmentTimelineTest, PlayingPieceColoursInBothAppearances)
{
    const auto dark = SegmentTimeline::pieceColors(true);
    EXPECT_EQ(dark.playingText, QColor(QStringLiteral("#7DCBFF")));
    EXPECT_EQ(dark.playingBackground, QColor(QStringLiteral("#1A4D7A")));
    EXPECT_EQ(dark.otherText, QColor(Qt::white));
    const auto light = SegmentTimeline::pieceColors(false);
    EXPECT_EQ(light.playingText, QColor(QStringLiteral("#0072FB")));
    // QColor::rgb() reports full opacity whatever the alpha is, so the alpha needs its own check.
    EXPECT_EQ(light.playingBackground.rgb(), QColor(QStringLiteral("#0072FB")).rgb());
    EXPECT_NEAR(light.playingBackground.alphaF(), 0.2, 0.01);
    EXPECT_NEAR(light.otherText.alphaF(), 0.85, 0.01);
}

} // namespace
} // namespace velm
