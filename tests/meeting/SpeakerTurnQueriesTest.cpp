// The turn timeline and its queries: clean-up, candidates, nearest speaker,
// support, and the summary log line.
#include "MeetingTestSegments.h"

#include "meeting/SpeakerTranscriptBuilder.h"
#include "meeting/SpeakerTurnTimeline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace velm {
namespace {

using B = SpeakerTranscriptBuilder;

// Checks how a list of speaker turns is cleaned up and queried: which turns matter for a segment,
// who is nearest to a time range, and whether turns back a label. SpeakerTurnTimeline is built
// from a turn list and picks candidates through an index, or by scanning when a turn has unusable
// times; both ways must agree. The other functions take their turns with each call.
TEST(SpeakerTurnQueriesTest, NormalizingMergesFirstThenDropsShortTurns)
{
    struct Case {
        const char* name;
        std::vector<LiveSpeakerSegment> turns;
        std::vector<LiveSpeakerSegment> expected;
    };
    // The limits passed below are a 0.5 s gap for merging and a 0.3 s shortest turn. In the bridge
    // case the 0.2 s turn closes a distance of 1.8 - 1.0 = 0.8 s, too wide on its own, so merging
    // must run before dropping. In the next case the two A turns end up 0.2 s apart yet stay
    // separate, as merging is over by then.
    const Case cases[] = {
        {"0.4 s apart merge", {{0, 1, "A"}, {1.4f, 2, "A"}}, {{0, 2, "A"}}},
        {"0.6 s apart stay", {{0, 1, "A"}, {1.6f, 2, "A"}}, {{0, 1, "A"}, {1.6f, 2, "A"}}},
        {"a short turn bridges before it is dropped", {{0, 1, "A"}, {1.2f, 1.4f, "A"}, {1.8f, 3, "A"}}, {{0, 3, "A"}}},
        {"short turn of another speaker dropped",
         {{0, 1, "A"}, {1.0f, 1.2f, "B"}, {1.2f, 3, "A"}},
         {{0, 1, "A"}, {1.2f, 3, "A"}}},
        {"order is kept, not sorted", {{5, 6, "A"}, {0, 1, "B"}}, {{5, 6, "A"}, {0, 1, "B"}}},
        {"an earlier turn listed later merges backwards", {{5, 6, "A"}, {0, 1, "A"}}, {{5, 6, "A"}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(B::normalizedTurns(c.turns, 0.5f, 0.3f), c.expected) << c.name;
}

TEST(SpeakerTurnQueriesTest, CandidateTurns)
{
    const std::vector<LiveSpeakerSegment> turns{{2, 5, "A"}, {6, 9, "B"}, {11, 13, "A"}, {14, 15, "B"}};
    const RecordingSegment segment = test::textSegment(10, 12, "x");
    // The turn from 2 to 5 s is missing because the one ending at 9 s is closer. One turn before
    // and one after are kept besides those that overlap.
    const std::vector<LiveSpeakerSegment> expected{{6, 9, "B"}, {11, 13, "A"}, {14, 15, "B"}};
    EXPECT_EQ(SpeakerTurnTimeline(turns).candidates(segment), expected);

    // An infinite turn switches to the scanning form: the same turns.
    auto withInfinite = turns;
    withInfinite.push_back({100, std::numeric_limits<float>::infinity(), "C"});
    const SpeakerTurnTimeline scanning(withInfinite);
    EXPECT_TRUE(scanning.hasInvalidTiming);
    EXPECT_EQ(scanning.candidates(segment), expected);

    // Equal ends before the segment: the first listed is the turn before.
    EXPECT_EQ(SpeakerTurnTimeline({{0, 5, "A"}, {1, 5, "B"}}).candidates(segment),
              (std::vector<LiveSpeakerSegment>{{0, 5, "A"}}));
    // No usable range: every turn.
    EXPECT_EQ(SpeakerTurnTimeline(turns).candidates(test::textSegment(4, 4, "x")), turns);
    EXPECT_TRUE(SpeakerTurnTimeline(std::vector<LiveSpeakerSegment>{}).candidates(segment).empty());
}

TEST(SpeakerTurnQueriesTest, IndexedCandidatesMatchAScanOverRandomTurns)
{
    std::mt19937 random(72);
    std::uniform_real_distribution<float> position(0, 100);
    std::uniform_real_distribution<float> length(0, 6);
    for (int round = 0; round < 200; ++round) {
        std::vector<LiveSpeakerSegment> turns;
        for (int i = 0; i < 30; ++i) {
            // Whole seconds make equal ends, touching edges and turns of zero length frequent,
            // which is where an index and a scan would most likely disagree.
            const float start = std::round(position(random));
            turns.push_back({start, start + std::round(length(random)), QString::number(i % 3)});
        }
        const float lo = std::round(position(random));
        // The added 1 keeps the segment from being empty, which would return every turn and bypass
        // the search.
        const RecordingSegment segment = test::textSegment(lo, lo + 1 + std::round(length(random)), "x");
        // The scanning form, written out: overlapping turns plus the best before and after.
        std::optional<std::size_t> before;
        std::optional<std::size_t> after;
        std::vector<LiveSpeakerSegment> expected;
        for (std::size_t i = 0; i < turns.size(); ++i) {
            if (segment.start >= turns[i].end) {
                // The strict comparison keeps the first listed turn when two end together; the
                // search for the turn after does the same with equal starts.
                if (!before || turns[i].end > turns[*before].end)
                    before = i;
            } else if (turns[i].start >= segment.end) {
                if (!after || turns[i].start < turns[*after].start)
                    after = i;
            }
        }
        for (std::size_t i = 0; i < turns.size(); ++i) {
            const bool overlapping = turns[i].end > segment.start && turns[i].start < segment.end;
            if (overlapping || before == i || after == i)
                expected.push_back(turns[i]);
        }
        ASSERT_EQ(SpeakerTurnTimeline(turns).candidates(segment), expected) << round;
    }
}

TEST(SpeakerTurnQueriesTest, TimeRangeNearestSpeakerAndSupport)
{
    RecordingSegment widened = test::wordSegment(2, {"a", "b"});
    (*widened.words)[0].start = 1.5f;
    EXPECT_EQ(B::timeRange(widened), (std::pair{1.5f, 2.6f}));
    EXPECT_FALSE(B::timeRange(test::textSegment(3, 3, "x")));
    EXPECT_FALSE(B::timeRange(test::textSegment(std::nanf(""), 3, "x")));
    (*widened.words)[1].end = std::numeric_limits<float>::infinity();
    // One unusable word time voids the range, even though the segment's own times are finite.
    EXPECT_FALSE(B::timeRange(widened));

    struct Case {
        const char* name;
        std::vector<LiveSpeakerSegment> turns;
        std::optional<float> maximumGap;
        std::optional<QString> expected;
    };
    // The range asked for is 10 to 12 s. In the second case both turns are 1 s away and the
    // earlier in time wins, although listed last. The turn at 14.5 s is 2.5 s away, beyond the
    // limit of 2.
    const Case cases[] = {
        {"touching beats overlapping", {{10.5f, 11, "B"}, {9, 10, "A"}}, std::nullopt, "A"},
        {"earlier side at equal gap", {{13, 14, "B"}, {8, 9, "A"}}, std::nullopt, "A"},
        {"too far", {{14.5f, 15, "B"}}, 2.0f, std::nullopt},
        {"far but no limit", {{14.5f, 15, "B"}}, std::nullopt, "B"},
        {"placeholder turns count", {{11, 11.5f, kIdentifyingSpeakersLabel}}, 2.0f, kIdentifyingSpeakersLabel},
        {"no turns", {}, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(B::nearestSpeaker(10, 12, c.turns, c.maximumGap), c.expected) << c.name;

    const std::vector<AttributedTranscriptSegment> group{{"A", "x", 0, 0.5f, {}}, {"A", "y", 0.5f, 1, {}}};
    // The group lasts 1 s, so 0.6 s of A is a share of 60%, just enough; 0.59 s is not. The last
    // argument sets a further minimum. Unlike in the nearest-speaker query, placeholder turns
    // count for nothing here.
    EXPECT_TRUE(B::isSpeakerSupported(group, {{0, 0.6f, "A"}}, 0));
    EXPECT_FALSE(B::isSpeakerSupported(group, {{0, 0.59f, "A"}}, 0));
    EXPECT_FALSE(B::isSpeakerSupported(group, {{0, 0.6f, "A"}}, 0.7f));
    EXPECT_FALSE(
        B::isSpeakerSupported({{kIdentifyingSpeakersLabel, "x", 0, 1, {}}}, {{0, 1, kIdentifyingSpeakersLabel}}, 0));
    EXPECT_FALSE(B::isSpeakerSupported({{"A", "x", 1, 1, {}}}, {{0, 2, "A"}}, 0));
    EXPECT_FALSE(B::isSpeakerSupported({}, {{0, 2, "A"}}, 0));
}

TEST(SpeakerTurnQueriesTest, SummaryLine)
{
    // The A turns arrive out of order and are merged across their 0.3 s gap, so the line shows two
    // turns and 3.0 s, not the 2.7 s the raw turns add up to.
    EXPECT_EQ(diarizationSummaryLine("streaming-final", {{1.3f, 2, "A"}, {0, 1, "A"}, {2, 3, "B"}}),
              "[DIAR][streaming-final] t=3.0s speakers=2 segs=2 | A 0.0-2.0 | B 2.0-3.0");
    EXPECT_EQ(diarizationSummaryLine("batch", {}), "[DIAR][batch] t=0.0s speakers=0 segs=0 | ");
}

} // namespace
} // namespace velm
