// The mini pill's shapes, the bar geometry and heights, the level
// reduction and the onboarding-consumer flag the recorder reads.
#include "audio/RecorderPorts.h"
#include "platform/fake/ScriptedMotionPreference.h"
#include "ui/motion/ReducedMotion.h"
#include "ui/onboarding/kit/OnboardingLevelFeed.h"
#include "ui/onboarding/kit/OnboardingMiniPill.h"
#include "ui/onboarding/kit/OnboardingWaveformBars.h"
#include "util/AudioFileHelpers.h"

#include "ManualAnimationDriver.h"

#include <QApplication>

#include <QVariantAnimation>

#include <gtest/gtest.h>

#include <atomic>

using namespace velm;

namespace {

/// The application's level holder as the recorder and the pill see it.
class LevelHolder final : public OnboardingLevelFeed, public WaveFormState {
public:
    std::vector<int> levels() const override { return m_levels; }
    void clearLevels() override
    {
        m_levels.clear();
        // Counts calls, not changes: clearing an already empty list still adds one, which is how a
        // test can tell two clears apart when the second finds nothing to remove.
        ++clears;
        emit levelsChanged();
    }
    void setOnboardingConsumerActive(bool active) override { m_consumer = active; }
    bool isShown() const override { return m_visible || m_consumer; }
    void setWaveForm(std::vector<int> levels) override
    {
        m_levels = std::move(levels);
        emit levelsChanged();
    }
    int clears = 0;

private:
    std::vector<int> m_levels;
    bool m_visible = false;
    // Atomic, so a read through isShown() may overlap a write from another thread. m_visible is
    // never written in this class, so isShown() follows this flag alone.
    std::atomic<bool> m_consumer{false};
};

} // namespace

TEST(DownsampleLevels, TakesTheLoudestOfEachStretch)
{
    struct Case {
        std::vector<int> levels;
        int count, percent;
        std::vector<int> expected;
    };
    // When reduction runs, each stretch gives its maximum times percent / 100 with the fraction
    // cut off. Twelve levels into six bars makes pairs: (100, 0) gives 18, (0, 50) gives 9 and
    // (200, 0) gives 36, so results may exceed 18. In the last row 99 * 50 / 100 is 49.5 and
    // becomes 49. A count of 0 returns the input before any scaling, although percent is 50.
    const Case cases[] = {
        {{1, 2, 3}, 6, 18, {1, 2, 3}},                     // fewer levels: unchanged, unscaled
        {{5, 6, 7, 8, 9, 10}, 6, 18, {5, 6, 7, 8, 9, 10}}, // as many: unchanged
        {{4, 9}, 0, 50, {4, 9}},                           // no count
        {{10, 20, 30, 40}, 2, 100, {20, 40}},
        {{100, 0, 0, 50, 0, 0, 0, 0, 200, 0, 0, 0}, 6, 18, {18, 9, 0, 0, 36, 0}},
        {{10, 99, 10, 10, 10, 10, 10}, 3, 50, {49, 5, 5}}, // step 7/3: stretches 0-1, 2-3, 4-6
    };
    for (const Case& c : cases)
        EXPECT_EQ(downsampleLevels(c.levels, c.count, c.percent), c.expected);
}

TEST(OnboardingWaveformBars, GeometryAndHeights)
{
    // Six bars in a 40-point view: from x 8 to x 30.
    EXPECT_DOUBLE_EQ(OnboardingWaveformBars::barRect(0, 6, {40, 30}, 10).left(), 8);
    // The span from 8 to 30 has its middle at 19, not at 20, so centring the six bars exactly in
    // the 40-point view would break these two values.
    EXPECT_DOUBLE_EQ(OnboardingWaveformBars::barRect(5, 6, {40, 30}, 10).right(), 30);
    // Vertically the bar is centred: (30 - 10) / 2 = 10.
    EXPECT_DOUBLE_EQ(OnboardingWaveformBars::barRect(2, 6, {40, 30}, 10).top(), 10);
    EXPECT_DOUBLE_EQ(OnboardingWaveformBars::barHeight(2, 0, 6, 18), 2) << "a dot";
    // A negative sample shows that 2 is a floor, not just the sample passed through as in the
    // check before.
    EXPECT_DOUBLE_EQ(OnboardingWaveformBars::barHeight(-7, 0, 6, 18), 2);
    EXPECT_DOUBLE_EQ(OnboardingWaveformBars::barHeight(12, 1, 6, 18), 12);
    EXPECT_DOUBLE_EQ(OnboardingWaveformBars::barHeight(40, 1, 6, 18), 18) << "clamped";
    // More than nine samples: a sine envelope, 0 at the first bar, full in the middle.
    EXPECT_DOUBLE_EQ(OnboardingWaveformBars::barHeight(30, 0, 96, 40), 0);
    // The tolerance fixes the phase as index / count: 48 / 96 is exactly the sine's peak. Dividing
    // by count - 1 would give about 29.996 and fail.
    EXPECT_NEAR(OnboardingWaveformBars::barHeight(30, 48, 96, 40), 30, 1e-9);
}

TEST(OnboardingWaveformBars, SamplesAnimateAndRebuildsStartFromDots)
{
    test::ManualAnimationDriver driver;
    OnboardingWaveformBars bars(6, 18, {40, 30}, QColor(Qt::white));
    EXPECT_DOUBLE_EQ(bars.currentHeight(0), 1);
    EXPECT_DOUBLE_EQ(bars.currentOpacity(0), 0.3);
    // Two samples for six bars: only bars 0 and 1 get a new target, and the later check on bar 2
    // depends on that.
    bars.setSamples({10, 10});
    driver.advanceBy(64);
    EXPECT_GT(bars.currentHeight(0), 1);
    EXPECT_LT(bars.currentHeight(0), 10);
    driver.advanceBy(100);
    EXPECT_DOUBLE_EQ(bars.currentHeight(1), 10);
    EXPECT_DOUBLE_EQ(bars.currentOpacity(1), 1);
    EXPECT_DOUBLE_EQ(bars.currentHeight(2), 1) << "bars without a sample keep their state";
    // Going from 6 to 8 bars drops bar 1 from 10 back to 1 without a clock step. The one sample
    // passed along then gives bar 0 alone a target, reached within 160 ms.
    bars.configure(8, 18, {40, 30}, {6});
    EXPECT_EQ(bars.barCount(), 8);
    EXPECT_DOUBLE_EQ(bars.currentHeight(1), 1) << "rebuilt without animation";
    driver.advanceBy(160);
    EXPECT_DOUBLE_EQ(bars.currentHeight(0), 6);
    // Label-coloured bars follow the palette; fixed ones do not.
    OnboardingWaveformBars label(4, 18, {40, 30}, std::nullopt);
    QPalette dark;
    dark.setColor(QPalette::WindowText, Qt::white);
    label.setPalette(dark);
    EXPECT_EQ(label.barColor(), QColor(Qt::white));
}

TEST(OnboardingMiniPill, IdleAndRecordingShapes)
{
    // The argument runs from 0 for idle to 1 for recording. The radius is half the height at both
    // ends, 8 / 2 = 4 and 32 / 2 = 16, so the ends stay fully round.
    EXPECT_EQ(OnboardingMiniPill::pillSize(0), QSizeF(45, 8));
    EXPECT_EQ(OnboardingMiniPill::pillSize(1), QSizeF(60, 32));
    EXPECT_DOUBLE_EQ(OnboardingMiniPill::pillCornerRadius(0), 4);
    EXPECT_DOUBLE_EQ(OnboardingMiniPill::pillCornerRadius(1), 16);

    ScriptedMotionPreference motion(true);
    // The shared object outlives this test but the local preference does not, so the source must
    // go back to null before the test returns.
    ReducedMotion::shared().setSource(&motion);
    test::ManualAnimationDriver driver;
    OnboardingMiniPill pill;
    pill.show();
    EXPECT_DOUBLE_EQ(pill.waveOpacity(), 0);
    pill.setRecording(true);
    // No clock step has passed since setRecording(), so pillRect() must already report the final
    // size while the bars are still invisible.
    EXPECT_EQ(pill.pillRect().size(), QSizeF(60, 32));
    driver.advanceBy(144);
    EXPECT_DOUBLE_EQ(pill.waveOpacity(), 0) << "the bars wait 0.15 s";
    driver.advanceBy(800);
    EXPECT_NEAR(pill.waveOpacity(), 1, 0.01);
    pill.setRecording(false);
    driver.advanceBy(400);
    EXPECT_NEAR(pill.waveOpacity(), 0, 0.01);

    // The same pill must pick up the changed preference on its next setRecording(); the clock is
    // not advanced before the opacity is checked.
    motion.setAnimationsEnabled(false);
    pill.setRecording(true);
    EXPECT_DOUBLE_EQ(pill.waveOpacity(), 1) << "reduced motion: at once";
    ReducedMotion::shared().setSource(nullptr);
}

TEST(OnboardingLiveMiniPill, RaisesTheConsumerFlagWhileShown)
{
    LevelHolder holder;
    const WaveFormState& recorderView = holder;
    // Filled beforehand, so that the empty list after show() proves a clear took place.
    holder.setWaveForm({5, 5, 5});
    {
        // The inner scope destroys the pill while it is shown and the holder still lives. The last
        // check therefore covers a flag lowered by destruction, without a hide() call.
        OnboardingLiveMiniPill pill(holder);
        EXPECT_FALSE(recorderView.isShown());
        pill.show();
        EXPECT_TRUE(recorderView.isShown()) << "levels flow without a recording window";
        EXPECT_TRUE(holder.levels().empty()) << "emptied on appearing";
        pill.setRecording(true);
        // One clear comes from show() and one from setRecording(true), the second on a list that
        // was already empty.
        EXPECT_EQ(holder.clears, 2);
        pill.hide();
        EXPECT_FALSE(recorderView.isShown());
        pill.show();
        EXPECT_TRUE(recorderView.isShown());
    }
    EXPECT_FALSE(recorderView.isShown()) << "dropped when the pill goes away";
}

TEST(OnboardingLiveMiniPill, SamplesFromLevels)
{
    EXPECT_EQ(OnboardingLiveMiniPill::samplesFor(false, {50, 50}), std::vector<int>(6, 0));
    EXPECT_EQ(OnboardingLiveMiniPill::samplesFor(true, {}), std::vector<int>(6, 0));
    // Two levels give two samples, not six, so the result is not padded while recording.
    EXPECT_EQ(OnboardingLiveMiniPill::samplesFor(true, {3, 4}), (std::vector<int>{6, 8})) << "few: unscaled, doubled";
    std::vector<int> hundred(100, 50);
    hundred[0] = 100;
    // The numbers fit a reduction to six at 18 percent followed by doubling: the first stretch
    // peaks at 100, giving 18 and then 36; the others peak at 50, giving 9 and then 18.
    EXPECT_EQ(OnboardingLiveMiniPill::samplesFor(true, hundred), (std::vector<int>{36, 18, 18, 18, 18, 18}));
}

TEST(OnboardingWaveformBars, TheSameSamplesAgainMoveNothing)
{
    // A silent or steady microphone sends the same samples ten times a second.
    test::ManualAnimationDriver driver;
    OnboardingWaveformBars bars(4, 18, {40, 30}, QColor(Qt::white));
    // Reaches the animation through the object tree, so it has to remain a child of the bars for
    // this test to find it.
    auto* motion = bars.findChild<QVariantAnimation*>();
    ASSERT_NE(motion, nullptr);
    bars.setSamples({0, 4, 4, 0});
    driver.advanceBy(200);
    EXPECT_NE(motion->state(), QAbstractAnimation::Running);
    const qreal settled = bars.currentHeight(1);
    bars.setSamples({0, 4, 4, 0});
    EXPECT_NE(motion->state(), QAbstractAnimation::Running) << "nothing to animate";
    EXPECT_DOUBLE_EQ(bars.currentHeight(1), settled);
    // One changed sample among four is enough to start the animation again.
    bars.setSamples({0, 8, 4, 0});
    EXPECT_EQ(motion->state(), QAbstractAnimation::Running) << "a new level still moves the bars";
}
