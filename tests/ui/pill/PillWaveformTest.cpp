/*
 * Checks the pill's level bars twice over: as plain calculations and as a live widget. The
 * PillWaveformBars helpers get bare numbers and are compared with worked results for bar height,
 * the idle wave and whether a frame needs painting. The widget tests put a PillWaveform on a
 * RecorderPillState, change the state or levels there, and read back the heights, paints or
 * sampling flag. Sampling is driven by hand through sampleAndSettle, or by the widget's own ticks
 * while the event loop spins.
 */
#include "ui/pill/PillWaveform.h"
#include "support/EventLoop.h"
#include "ui/pill/RecorderPillState.h"

#include <QEvent>

#include <gtest/gtest.h>

#include <cmath>

using namespace velm;

TEST(PillWaveform, BarHeightsFollowTheLevelCurve)
{
    struct Case {
        int index;
        int value;
        int count;
        int maxHeight;
        qreal height;
    };
    // The loud case works out as 0.9945 * 1 * 0.8 * 28, about 22.28, so the factor 0.8 keeps even
    // a saturated tanh below 28. In the last case the six-bar envelope is about 0.70 and the curve
    // about 1.02, so the expected height is twice the envelope, about 1.41.
    const Case cases[] = {
        // Quiet values draw the two-point minimum.
        {2, 2, 6, 18, 2},
        {2, -4, 6, 18, 2},
        // With more than nine samples the first bar's envelope is 0.
        {0, 40, 15, 28, 0},
        {0, 2, 15, 28, 2},
        // Loud values stay within the maximum.
        {7, 100000, 15, 28, std::sin(M_PI * 7 / 15) * std::tanh(100000.0 / 28) * 0.8 * 28},
        // A quiet value whose curve stays under two points draws twice the envelope.
        {0, 3, 6, 2, 2 * (0.6 + 0.4 * std::sin(M_PI * 0.5 / 6))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.index << " " << c.value);
        EXPECT_NEAR(PillWaveformBars::barHeight(c.index, c.value, c.count, c.maxHeight), c.height, 1e-9);
    }
}

TEST(PillWaveform, IdleSineAdvancesAnEighthTurnAndIsEmptyWithoutBars)
{
    double phase = 0;
    EXPECT_TRUE(PillWaveformBars::idleSine(0, phase, false).empty());
    // Starts the phase afresh, so the checks below hold whether or not the call without bars
    // advanced it.
    phase = 0;
    const std::vector<int> first = PillWaveformBars::idleSine(6, phase, false);
    EXPECT_DOUBLE_EQ(phase, M_PI / 4);
    ASSERT_EQ(first.size(), 6u);
    // The phase advances before the first bar is computed: 0.707 * 10 + 5 is 12.07, cut to 12.
    EXPECT_EQ(first[0], int(std::sin(M_PI / 4) * 10 + 5));
    const std::vector<int> low = PillWaveformBars::idleSine(6, phase, true);
    // The caller's phase carries over from the first call and reaches a half pi; the low wave has
    // half the swing, so 1 * 5 + 5 gives 10.
    EXPECT_EQ(low[0], int(std::sin(M_PI / 2) * 5 + 5));
}

TEST(PillWaveform, SamplesFromTheFirstTickAndFreezesWhenIdle)
{
    RecorderPillState state;
    PillWaveform waveform(state);
    state.setRecordingState(RecordingState::recording);
    state.setLevels(std::vector<int>(100, 30));
    // The widget is never shown here, so each sample is taken by this call and not by a timer.
    waveform.sampleAndSettle();
    const std::vector<qreal> heights = waveform.shownHeights();
    ASSERT_EQ(heights.size(), 6u);
    EXPECT_GT(heights[2], 2);
    state.setRecordingState(RecordingState::complete);
    state.setLevels(std::vector<int>(100, 0));
    waveform.sampleAndSettle();
    // Exact equality is meant: levels of 0 would lower the bars if the completed state still took
    // a sample.
    EXPECT_EQ(waveform.shownHeights(), heights);
    waveform.configure(15, 28, {80, 30});
    state.setRecordingState(RecordingState::processing);
    waveform.sampleAndSettle();
    EXPECT_EQ(waveform.shownHeights().size(), 15u);
}

TEST(PillWaveform, AFrameIsPaintedOnlyWhenABarMovesOnThePixelGrid)
{
    // The distance counts in device pixels and in both directions: 0.2 points is 0.2 pixels at
    // scale 1 and stays unpainted, but 0.4 pixels at scale 2 and is painted.
    const struct {
        const char* name;
        std::vector<qreal> from;
        std::vector<qreal> to;
        qreal scale;
        bool moved;
    } cases[] = {
        {"nothing painted yet", {}, {2, 2}, 1, true},
        {"the same heights", {2, 5.5}, {2, 5.5}, 2, false},
        {"a fifth of a pixel", {2, 5}, {2, 5.2}, 1, false},
        {"the same move at twice the scale", {2, 5}, {2, 5.2}, 2, true},
        {"one bar a pixel", {2, 5, 9}, {2, 6, 9}, 1, true},
        {"a bar that falls", {9}, {8.5}, 1, true},
    };
    for (const auto& check : cases) {
        SCOPED_TRACE(check.name);
        EXPECT_EQ(PillWaveformBars::movedVisibly(check.from, check.to, check.scale), check.moved);
    }
}

namespace {

/// Counts the paints of one widget.
class PaintCount final : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        paints += event->type() == QEvent::Paint ? 1 : 0;
        // Passes the event on, so the widget still paints while it is counted.
        return false;
    }
};

} // namespace

TEST(PillWaveform, SteadyLevelsPaintNothingAndMovingLevelsAtMostOneTicksFrames)
{
    RecorderPillState state;
    state.setRecordingState(RecordingState::recording);
    state.setLevels(std::vector<int>(100, 30));
    PillWaveform waveform(state);
    waveform.show();
    // The bars rise to the level and settle there.
    velm::test::spinFor(3 * PillWaveformBars::kTickMs);
    // Installed only after the bars have settled, so the paints of their first rise are not
    // counted.
    PaintCount count;
    waveform.installEventFilter(&count);
    velm::test::spinFor(6 * PillWaveformBars::kTickMs);
    EXPECT_EQ(count.paints, 0) << "levels that stay the same still repainted the bars";

    // A new level moves the bars over one tick in at most its frames (a
    // loaded machine may merge some of them, never add any); then they rest.
    const std::vector<qreal> settled = waveform.shownHeights();
    state.setLevels(std::vector<int>(100, 90));
    velm::test::spinFor(5 * PillWaveformBars::kTickMs);
    EXPECT_GE(count.paints, 1) << "the bars never moved";
    // The wait spans five ticks, so this bound fails if the bars go on repainting after the tick
    // that moved them.
    EXPECT_LE(count.paints, PillWaveformBars::kFramesPerTick + 1);
    EXPECT_GT(waveform.shownHeights()[2], settled[2]);
}

TEST(PillWaveform, SamplesOnlyWhileShownAndTheBarsMayMove)
{
    RecorderPillState state;
    PillWaveform bars(state);
    bars.show();
    // No event loop runs between the steps of this test, so the timer must start or stop within
    // the state change, show or hide itself.
    EXPECT_FALSE(bars.isSampling()) << "an idle pill runs no timer";
    state.setRecordingState(RecordingState::initializing);
    EXPECT_TRUE(bars.isSampling());
    state.setRecordingState(RecordingState::recording);
    EXPECT_TRUE(bars.isSampling());
    bars.hide();
    EXPECT_FALSE(bars.isSampling());
    bars.show();
    EXPECT_TRUE(bars.isSampling());
    state.setRecordingState(RecordingState::complete);
    EXPECT_FALSE(bars.isSampling()) << "the bars freeze";
    state.setRecordingState(RecordingState::ready);
    EXPECT_FALSE(bars.isSampling());
}
