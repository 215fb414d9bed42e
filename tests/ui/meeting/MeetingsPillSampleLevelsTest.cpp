/*
 * Checks the sample levels that stand in for live sound: a smoothing step, a fixed still shape,
 * and a timed script that pushes each new level in at the front of the speaking channel. Calls on
 * one object share the script's position and the last levels, so their order matters.
 */
#include "ui/meeting/MeetingsPillSampleLevels.h"

#include <gtest/gtest.h>

namespace velm {
namespace {

using Levels = std::pair<std::vector<int>, std::vector<int>>;

TEST(MeetingsPillSampleLevels, SmoothingRisesByHalfAndFallsBy45PerCentRoundingHalvesAway)
{
    // From 16 toward 44 adds half of 28 and gives 30; from 30 toward 0 takes off 13.5, and 16.5
    // rounds to 17. From 1 the fall gives 0.55, which rounds back to 1.
    const struct {
        int previous;
        int target;
        int expected;
    } rows[] = {{0, 32, 16}, {16, 44, 30}, {30, 0, 17}, {5, 6, 6}, {3, 0, 2}, {7, 7, 7}, {1, 0, 1}};
    for (const auto& row : rows)
        EXPECT_EQ(MeetingsPillSampleLevels::smoothed(row.previous, row.target), row.expected)
            << row.previous << " toward " << row.target;
}

TEST(MeetingsPillSampleLevels, StillLevelsAreAFixedShapeOnTheSpeakingChannel)
{
    MeetingsPillSampleLevels levels;
    const std::vector<int> shape{32, 42, 30, 18};
    const std::vector<int> silent(4, 0);
    EXPECT_EQ(levels.levels(0, false, false, 0), (Levels{shape, silent}));
    EXPECT_EQ(levels.levels(3, false, true, 5), (Levels{silent, shape}));
    EXPECT_EQ(levels.levels(0, true, true, 10).first, (std::vector<int>{16, 0, 0, 0}))
        << "the still calls did not advance the script";
}

TEST(MeetingsPillSampleLevels, TheScriptStepsAtMostEvery99Milliseconds)
{
    MeetingsPillSampleLevels levels;
    struct Call {
        double at;
        int speaker;
        bool speaking;
        Levels expected;
    };
    // At 100.2 the front falls from 30 to 17 and the older levels move back one place.
    const std::vector<Call> calls{
        {100.0, 0, true, {{16, 0, 0, 0}, {0, 0, 0, 0}}},    // syllable 32
        {100.05, 0, true, {{16, 0, 0, 0}, {0, 0, 0, 0}}},   // too soon: unchanged
        {100.099, 0, true, {{30, 16, 0, 0}, {0, 0, 0, 0}}}, // syllable 44
        {100.2, 0, false, {{17, 30, 16, 0}, {0, 0, 0, 0}}}, // silence, but the script moves on
        {100.3, 1, true, {{9, 17, 30, 16}, {9, 0, 0, 0}}},  // syllable 17 on the other channel
    };
    for (const auto& call : calls)
        EXPECT_EQ(levels.levels(call.speaker, true, call.speaking, call.at), call.expected) << "at " << call.at;
}

} // namespace
} // namespace velm
