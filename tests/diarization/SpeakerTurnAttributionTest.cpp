// Overlap weights, dominant and nearest speaker, span assignments and
// confirmed speaker changes, all in single precision.
#include "diarization/SpeakerTurnAttribution.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace velm {
namespace {

using A = SpeakerTurnAttribution;
using Turn = A::Turn;
using Span = A::Span;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Overlap is the union of a speaker's turns clipped to the range. In the first case A covers 1 to
// 2.5 within {1, 3}, which is 1.5 s and not the 2.0 s that adding both turns would give.
TEST(SpeakerTurnAttributionTest, OverlapWeightsAndDominantSpeaker)
{
    struct Case {
        const char* name;
        std::vector<Turn> turns;
        Span range;
        A::OverlapWeights weights;
        QString dominant;
    };
    const Case cases[] = {
        {"union of one speaker's turns",
         {{0, 2, "A"}, {1.5f, 2.5f, "A"}, {2, 4, "B"}},
         {1, 3},
         {{"A", 1.5f}, {"B", 1.0f}},
         "A"},
        {"touching turn gives nothing", {{0, 1, "A"}}, {1, 2}, {}, ""},
        {"empty range", {{0, 5, "A"}}, {2, 2}, {}, ""},
        {"inverted range", {{0, 5, "A"}}, {3, 2}, {}, ""},
        {"range not finite", {{0, 5, "A"}}, {kNaN, 2}, {}, ""},
        {"range infinite", {{0, 5, "A"}}, {0, kInf}, {}, ""},
        {"bad turns add nothing",
         {{kNaN, 3, "A"}, {0, kInf, "B"}, {3, 1, "C"}, {1, 1, "D"}, {1, 2, "E"}},
         {0, 4},
         {{"E", 1.0f}},
         "E"},
        {"tie goes to the first turn listed", {{2, 3, "B"}, {0, 1, "A"}}, {0, 3}, {{"A", 1.0f}, {"B", 1.0f}}, "B"},
    };
    // Both functions run on the same cases, which ties them together: whenever no weight is left,
    // the dominant speaker is the empty string.
    for (const Case& c : cases) {
        EXPECT_EQ(A::overlapWeights(c.turns, c.range), c.weights) << c.name;
        EXPECT_EQ(A::dominantSpeaker(c.turns, c.range), c.dominant) << c.name;
    }
    // Ranked by falling weight, with equal weights ordered by name. That differs from
    // dominantSpeaker, where a tie goes to the turn listed first.
    EXPECT_EQ(A::rankedWeights({{"B", 1.0f}, {"A", 1.0f}, {"C", 2.0f}}),
              (A::RankedWeights{{"C", 2.0f}, {"A", 1.0f}, {"B", 1.0f}}));
    // A minimum overlap keeps weak speakers out.
    EXPECT_EQ(A::dominantSpeaker({{0, 0.2f, "A"}}, {0, 1}, 0.25f), "");
    // The same call with 0.3 s passes the 0.25 s minimum that 0.2 s missed.
    EXPECT_EQ(A::dominantSpeaker({{0, 0.3f, "A"}}, {0, 1}, 0.25f), "A");
}

TEST(SpeakerTurnAttributionTest, OverlapIsComputedInSinglePrecision)
{
    // 0.1f + 0.2f is not 0.3f in binary: the weight is the float difference.
    const auto weights = A::overlapWeights({{0.1f, 0.3f, "A"}}, {0.0f, 1.0f});
    // Compared exactly, so the expected value repeats the float subtraction; a literal 0.2f need
    // not match it.
    EXPECT_EQ(weights.at("A"), 0.3f - 0.1f);
    // Past 2^24 seconds a float cannot tell 1 s apart from 0: no weight, not a crash.
    EXPECT_TRUE(A::overlapWeights({{16777216.0f, 16777218.0f, "A"}}, {16777216.0f, 16777217.0f}).empty());
}

// Distance is the gap between turn and range, and is 0 for overlapping as well as touching turns.
TEST(SpeakerTurnAttributionTest, NearestSpeaker)
{
    struct Case {
        const char* name;
        std::vector<Turn> turns;
        Span range;
        std::optional<QString> expected;
    };
    // At equal distance the side before the range is preferred, then list order. B ending at 5
    // therefore beats A inside {5, 6}, though both have gap 0. Zero-length, inverted and
    // non-finite turns are skipped, even where that leaves a turn 3 s away as the answer.
    const Case cases[] = {
        {"touching turn has gap 0", {{0, 1, "A"}}, {1, 2}, "A"},
        {"earlier side wins at equal distance", {{7, 8, "B"}, {3, 4, "A"}}, {5, 6}, "A"},
        {"first of two ending equally early", {{2, 4, "A"}, {3, 4, "B"}}, {5, 6}, "A"},
        {"overlap beats 0.5 s away", {{6.5f, 7, "B"}, {5.5f, 5.8f, "A"}}, {5, 6}, "A"},
        {"first of two overlapping", {{5.2f, 5.4f, "B"}, {5.5f, 5.8f, "A"}}, {5, 6}, "B"},
        {"ending at the start beats overlapping", {{5.5f, 5.8f, "A"}, {4, 5, "B"}}, {5, 6}, "B"},
        {"invalid turns are never nearest", {{kNaN, 5, "A"}, {3, kInf, "B"}, {6, 6, "C"}, {9, 10, "D"}}, {5, 6}, "D"},
        {"no valid turn", {{kNaN, 5, "A"}, {4, 3, "B"}}, {5, 6}, std::nullopt},
        {"no turns", {}, {5, 6}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(A::nearestSpeaker(c.turns, c.range), c.expected) << c.name;
}

TEST(SpeakerTurnAttributionTest, SpanAssignments)
{
    struct Case {
        const char* name;
        std::vector<Turn> turns;
        A::Assignment expected;
    };
    // The span lasts one second, so seconds of overlap read directly as shares of it.
    const Span span{10, 11};
    // A leader needs both share and lead. With 0.6 against 0.3 A is assigned; with 0.6 against 0.5
    // the lead is too small, and 0.5 alone is below 55%.
    const Case cases[] = {
        {"clear leader", {{10, 10.6f, "A"}, {10.6f, 10.9f, "B"}}, {"A", 10.6f - 10.0f}},
        {"lead too small", {{10, 10.6f, "A"}, {10.5f, 11, "B"}}, {}},
        {"leader below 55%", {{10, 10.5f, "A"}}, {}},
        {"no turns", {}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(A::spanAssignments({span}, c.turns), std::vector<A::Assignment>{c.expected}) << c.name;
    // Empty and inverted spans still produce an unassigned entry, so results keep the same indices
    // as the spans.
    EXPECT_EQ(A::spanAssignments({{3, 3}, {4, 2}}, {{0, 10, "A"}}), (std::vector<A::Assignment>{{}, {}}));
}

TEST(SpeakerTurnAttributionTest, ConfirmationAndSpeakerChanges)
{
    const std::vector<Span> spans{{10.0f, 10.5f}, {10.3f, 11.0f}, {11.0f, 11.4f}};
    const auto assignments = [](std::vector<QString> labels, std::vector<float> weights) {
        std::vector<A::Assignment> list;
        // Indexed by labels, so weights must be at least as long.
        for (std::size_t i = 0; i < labels.size(); ++i)
            list.push_back({labels[i], weights[i]});
        return list;
    };
    EXPECT_TRUE(A::isConfirmed(0, spans, assignments({"A", "A", ""}, {0.4f, 0.3f, 0})));
    // A different speaker right after the span blocks confirmation, and the later A does not
    // rescue it.
    EXPECT_FALSE(A::isConfirmed(0, spans, assignments({"A", "B", "A"}, {0.4f, 0.3f, 0.4f})));
    // Here the supporting span reaches to 12.1, which is 2.1 s after the first one starts, and is
    // not accepted.
    EXPECT_FALSE(A::isConfirmed(0, {{10.0f, 10.5f}, {10.3f, 12.1f}}, assignments({"A", "A"}, {0.4f, 0.3f})));
    // Same labels as the confirmed case, but the weights add up to 0.2 instead of 0.7.
    EXPECT_FALSE(A::isConfirmed(0, spans, assignments({"A", "A", ""}, {0.1f, 0.1f, 0})));
    // An unassigned span in between is passed over, unlike one with another speaker.
    EXPECT_TRUE(A::isConfirmed(0, spans, assignments({"A", "", "A"}, {0.4f, 0, 0.3f})));
    EXPECT_FALSE(A::isConfirmed(0, spans, assignments({"", "A", "A"}, {0, 0.3f, 0.3f})));

    // Assignments A, A, B (confirmed by the next B), none, B, C (alone).
    const std::vector<Span> walk{{0, 0.2f}, {0.2f, 0.4f}, {0.4f, 0.6f}, {0.6f, 0.8f}, {0.8f, 1.0f}, {1.0f, 1.2f}};
    const std::vector<Turn> turns{{0, 0.4f, "A"}, {0.4f, 0.6f, "B"}, {0.8f, 1.0f, "B"}, {1.0f, 1.2f, "C"}};
    // Only span 2 is reported: the opening speaker is not a change, the second B continues the
    // first across the gap, and C has nothing after it to confirm it.
    EXPECT_EQ(A::confirmedSpeakerChanges(walk, turns), std::vector<std::size_t>{2});
    EXPECT_TRUE(A::hasConfirmedSpeech("B", walk, turns));
    EXPECT_FALSE(A::hasConfirmedSpeech("C", walk, turns));
    // The empty label marks unassigned spans and does not count as a speaker, although span 3
    // carries it.
    EXPECT_FALSE(A::hasConfirmedSpeech("", walk, turns));
}

} // namespace
} // namespace velm
