/*
 * Tests the waveform's bars as plain values, without a window or a painter. Levels become samples,
 * a sample and its index become a bar, and applySamples changes the entries of a bar list that the
 * caller holds. The sine source keeps its place in a phase variable, which the caller holds too
 * and passes back on the next call. The expected numbers are written out or worked out from the
 * formula here, so a change to the pitch, the envelope or the opacity has to be made in both
 * places.
 */
#include "ui/recording/WaveformBars.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <numbers>

using namespace velm;
namespace W = WaveformBars;

TEST(WaveformBarsTest, BarCountAndPositionsFollowTheWidth)
{
    // The bars repeat every 4 points and the count rounds down: 395 / 4 = 98.75 gives 98. A width
    // below two pitches still gives one bar, zero included.
    EXPECT_EQ(W::barCount(395), 98);
    EXPECT_EQ(W::barCount(429), 107);
    EXPECT_EQ(W::barCount(7.9), 1);
    EXPECT_EQ(W::barCount(0), 1);
    EXPECT_EQ(W::barCount(8), 2);
    EXPECT_DOUBLE_EQ(W::barX(0, 395), 0.5);
    // The last of the 98 bars: 0.5 + 97 * 4 = 388.5.
    EXPECT_DOUBLE_EQ(W::barX(97, 395), 388.5);
    const WaveformBar flat = W::flatBar(3, 395, 0.1);
    EXPECT_DOUBLE_EQ(flat.rect.height(), 1);
    EXPECT_DOUBLE_EQ(flat.rect.center().y(), W::kViewHeight - 36);
    EXPECT_DOUBLE_EQ(flat.opacity, 0.1);
}

TEST(WaveformBarsTest, HeightsStayWithinTheirBoundsForAnyLevel)
{
    struct Case {
        int sample;
        int index;
        double height;
    } const cases[] = {
        {2, 50, 2},                        // at or below 2: a two-point bar
        {-40, 50, 2},                      // negative levels too
        {INT_MIN, 50, 2},  {1000, 50, 50}, // capped at 50
        {INT_MAX, 50, 50}, {40, 50, 40},   // the middle of the half sine is full height
        {40, 0, 0},                        // the first bar of the envelope is flat
    };
    for (const auto& c : cases) {
        // With 100 samples the envelope is sin(pi * index / 100), so index 50 keeps the whole
        // sample and index 0 none of it. A flat bar has opacity 0.3 and a 50-point bar 1.3, which
        // gives the two bounds below.
        const WaveformBar bar = W::bar(c.index, c.sample, 100, 395, RecordingState::recording, 0);
        EXPECT_NEAR(bar.rect.height(), c.height, 1e-9) << c.sample << " at " << c.index;
        EXPECT_NEAR(bar.rect.center().y(), W::kCentreLine, 1e-9);
        EXPECT_GE(bar.opacity, 0.3);
        EXPECT_LE(bar.opacity, 1.3);
    }
    // Huge and negative levels are clamped before the factor of three.
    const std::vector<int> samples = W::samplesFromLevels({INT_MAX, INT_MIN, 5});
    // Only the signs are compared, so the clamp's limits can move. Three times INT_MAX does not
    // fit in an int, and signed overflow is undefined.
    EXPECT_GT(samples[0], 0);
    EXPECT_LT(samples[1], 0);
    EXPECT_EQ(samples[2], 15);
}

TEST(WaveformBarsTest, OpacityFollowsTheStateAndTheProgressBrightensTheBarsBehindIt)
{
    EXPECT_DOUBLE_EQ(W::bar(10, 30, 100, 395, RecordingState::initializing, 0).opacity, 0.1);
    // About 0.309 * 30 = 9.27 points, hence an opacity of 9.27 / 50 + 0.3, about 0.485.
    const double height = std::sin(std::numbers::pi * 10 / 100) * 30;
    EXPECT_NEAR(W::bar(10, 30, 100, 395, RecordingState::recording, 0).opacity, height / 50 + 0.3, 1e-9);
    // Both sides of the edge are tested: at progress 40, bar 39 is the last to gain 0.5 and bar 40
    // the first to gain nothing.
    for (int i : {0, 39}) {
        const double plain = W::bar(i, 30, 100, 395, RecordingState::recording, 40).opacity;
        EXPECT_NEAR(W::bar(i, 30, 100, 395, RecordingState::processing, 40).opacity, plain + 0.5, 1e-9) << i;
    }
    for (int i : {40, 97}) {
        const double plain = W::bar(i, 30, 100, 395, RecordingState::recording, 40).opacity;
        EXPECT_NEAR(W::bar(i, 30, 100, 395, RecordingState::processing, 40).opacity, plain, 1e-9) << i;
    }
}

TEST(WaveformBarsTest, ShortAndEmptyLevelListsLeaveTheRemainingBarsAsTheyWere)
{
    std::vector<WaveformBar> bars;
    for (int i = 0; i < 98; ++i)
        bars.push_back(W::flatBar(i, 395, 0.3));
    const std::vector<WaveformBar> before = bars;
    W::applySamples(bars, {}, 395, RecordingState::recording, 0);
    EXPECT_EQ(bars, before);
    // Ten samples reach bars 0 to 9, so bar 10 is the first that must stay equal to its copy.
    W::applySamples(bars, std::vector<int>(10, 40), 395, RecordingState::recording, 0);
    EXPECT_NE(bars[5], before[5]);
    EXPECT_EQ(bars[10], before[10]);
    EXPECT_EQ(bars[97], before[97]);
    // A full list of 100 drives bars 0 to 97 and ignores the rest.
    W::applySamples(bars, std::vector<int>(100, 40), 395, RecordingState::recording, 0);
    EXPECT_EQ(bars.size(), 98u);
    EXPECT_NE(bars[97], before[97]);
}

TEST(WaveformBarsTest, TheSineTravelsAnEighthTurnATickWithItsStateAmplitude)
{
    double phase = 0;
    std::vector<int> samples = W::sineSamples(98, phase, true);
    ASSERT_EQ(samples.size(), 98u);
    EXPECT_DOUBLE_EQ(phase, std::numbers::pi / 4);
    for (int s : samples) {
        EXPECT_GE(s, 0);
        EXPECT_LE(s, 20);
    }
    // The phase moves before the first sample is taken: sin(pi / 4) * 10 + 10 = 17.07, cut to 17.
    // Sampling first would give 10.
    EXPECT_EQ(samples[0], int(std::sin(std::numbers::pi / 4) * 10 + 10));
    samples = W::sineSamples(98, phase, false);
    for (int s : samples) {
        EXPECT_GE(s, 10);
        EXPECT_LE(s, 40);
    }
    // Two calls came before these six, and the phase must wrap to zero instead of growing past a
    // full turn.
    for (int i = 0; i < 6; ++i)
        W::sineSamples(98, phase, false);
    EXPECT_NEAR(phase, 0, 1e-9); // eight ticks make a full turn
}
