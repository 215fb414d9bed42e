// Display segments and the flat block list built from a transcript.
#include "history/HistorySegment.h"

#include <gtest/gtest.h>

namespace velm {
namespace {

// The speaker defaults to 1, so pieces built without one share a speaker, and time is left as what
// can part them.
RecordingSegment said(const QString& text, float start, float end, std::optional<qint64> speaker = 1)
{
    RecordingSegment segment;
    segment.text = text;
    segment.start = start;
    segment.end = end;
    segment.speaker = speaker;
    return segment;
}

TEST(HistorySegmentTest, OneDisplaySegmentPerBlock)
{
    EXPECT_TRUE(makeHistorySegments({}).empty());
    EXPECT_FALSE(makeHistorySegment({}));

    // The second piece ends before the first: the end is the latest one.
    const MeetingTranscriptBlockPolicy::Block block{{0, said("  one\ttwo ", 1, 5, 3)}, {1, said("three", 2, 4, 4)}};
    // Tabs, doubled and outer spaces shrink to single spaces, and the pieces are joined by one.
    // The start (1) and the speaker (3) come from the first piece, while the end is the larger of
    // 5 and 4.
    const auto segment = makeHistorySegment(block);
    ASSERT_TRUE(segment);
    EXPECT_EQ(segment->text, QStringLiteral("one two three"));
    EXPECT_EQ(segment->start, 1.0f);
    EXPECT_EQ(segment->end, 5.0f);
    EXPECT_EQ(segment->speaker, std::optional<qint64>(3));
    EXPECT_EQ(segment->segments.size(), 2u);
    EXPECT_FALSE(segment->id.isNull());

    // "a b" and "c" are half a second apart with one speaker, so they share a block. "d" starts
    // the moment "c" ends, yet speaker 2 opens a new one.
    const auto segments = makeHistorySegments({said("a b", 0, 1), said("c", 1.5f, 2), said("d", 2, 3, 2)});
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_EQ(segments[0].text, QStringLiteral("a b c"));
    EXPECT_EQ(segments[1].text, QStringLiteral("d"));
}

TEST(HistorySegmentTest, BlockPiecesFlagTheStartOfEveryBlockButTheFirst)
{
    // A lone block flags nothing, not even its first piece.
    const auto single = makeBlockPieces({said("a", 0, 1), said("b", 1, 2)});
    ASSERT_EQ(single.size(), 2u);
    EXPECT_FALSE(single[0].startsBlock || single[1].startsBlock);

    // Three segments, a pause of 4 s before the third: two blocks.
    const auto pieces = makeBlockPieces({said("a", 0, 1), said("b", 1, 2), said("   ", 2, 3), said("c d", 7, 8)});
    ASSERT_EQ(pieces.size(), 3u);
    // sourceIndex counts in the input, blanks included, so the third piece points at 3 rather than
    // 2.
    EXPECT_EQ(pieces[0].sourceIndex, 0);
    EXPECT_EQ(pieces[1].sourceIndex, 1);
    EXPECT_EQ(pieces[2].sourceIndex, 3) << "the blank segment gives no piece";
    EXPECT_EQ((std::vector<bool>{pieces[0].startsBlock, pieces[1].startsBlock, pieces[2].startsBlock}),
              (std::vector<bool>{false, false, true}));
    EXPECT_EQ(pieces[2].segment.text, QStringLiteral("c d"));

    // The second argument is the block's position in the transcript: at 0 no piece is flagged, at
    // 2 the first piece alone is.
    const MeetingTranscriptBlockPolicy::Block block{{0, said("x", 0, 1)}, {1, said("y", 1, 2)}};
    EXPECT_FALSE(flagBlockStart(block, 0).front().second);
    const auto later = flagBlockStart(block, 2);
    EXPECT_TRUE(later[0].second);
    EXPECT_FALSE(later[1].second);
}

} // namespace
} // namespace velm
