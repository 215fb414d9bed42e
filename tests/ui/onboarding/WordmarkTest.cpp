// The wordmark's spans from measured advances and its colour wave on a
// hand-stepped clock.
#include "platform/fake/ScriptedMotionPreference.h"
#include "ui/motion/ReducedMotion.h"
#include "ui/onboarding/kit/OnboardingKnobs.h"
#include "ui/onboarding/kit/VelmorandineWordmark.h"

#include "../kit/ManualScheduler.h"
#include "ManualAnimationDriver.h"

#include <QFontMetricsF>

#include <gtest/gtest.h>

using namespace velm;

TEST(VelmorandineWordmark, SpansComeFromMeasuredAdvancesAndGaps)
{
    const QString word = QStringLiteral("Velmorandine");
    const QFont font = VelmorandineWordmark::markFont(28);
    const auto advances = VelmorandineWordmark::advances(word, font);
    const QFontMetricsF metrics(font);
    ASSERT_EQ(advances.size(), size_t(word.size()));
    EXPECT_DOUBLE_EQ(advances[1], metrics.horizontalAdvance(QStringLiteral("e")));
    // The gap after a character is the font size times a factor: 28 * -0.03 = -0.84 normally, and
    // 28 * 0.005 = 0.14 after index 4, the seam.
    const auto gaps = VelmorandineWordmark::gaps(int(word.size()), 28, -0.03, 0.005, 4);
    EXPECT_DOUBLE_EQ(gaps[0], 28 * -0.03);
    EXPECT_DOUBLE_EQ(gaps[4], 28 * 0.005) << "after the seam";
    EXPECT_DOUBLE_EQ(gaps.back(), 0) << "none after the last";
    // Spans are fractions of the total width, advances plus gaps. A span ends before its own gap
    // and the next starts after it, so a negative gap makes neighbours overlap slightly.
    const auto spans = VelmorandineWordmark::glyphSpans(advances, gaps);
    qreal total = 0;
    for (size_t i = 0; i < advances.size(); ++i)
        total += advances[i] + gaps[i];
    EXPECT_DOUBLE_EQ(spans[0].first, 0);
    EXPECT_NEAR(spans[0].second, advances[0] / total, 1e-12);
    EXPECT_NEAR(spans[1].first, (advances[0] + gaps[0]) / total, 1e-12);
    EXPECT_NEAR(spans.back().second, 1, 1e-12);
    EXPECT_TRUE(VelmorandineWordmark::glyphSpans({}, {}).empty());
    // A seam at the last character changes nothing.
    EXPECT_EQ(VelmorandineWordmark::gaps(3, 10, -0.1, 0.5, 2), VelmorandineWordmark::gaps(3, 10, -0.1, 0.5, {}));
}

TEST(VelmorandineWordmark, SpecEqualityIgnoresTheSeam)
{
    WordmarkSpec a{QStringLiteral("Velmorandine"), 4, {}, true, true};
    WordmarkSpec b = a;
    // Only the seam differs at this point, which must not count; changing blends afterwards must.
    b.seamIndex = {};
    EXPECT_EQ(a, b);
    b.blends = false;
    EXPECT_FALSE(a == b);
}

TEST(VelmorandineWordmark, BodyColourMixesTowardTheTarget)
{
    const QColor c = VelmorandineWordmark::bodyColor(QColor::fromRgbF(0.2f, 0.4f, 0.6f), Qt::black, 0.5);
    EXPECT_NEAR(c.redF(), 0.1, 1e-3);
    EXPECT_NEAR(c.blueF(), 0.3, 1e-3);
    // An amount of 0 returns the body colour exactly, without rounding from the mix.
    EXPECT_EQ(VelmorandineWordmark::bodyColor(QColor(10, 20, 30), Qt::white, 0), QColor(10, 20, 30));
}

TEST(VelmorandineWordmark, GlyphCycleSchedule)
{
    ScriptedMotionPreference motion(true);
    ReducedMotion::shared().setSource(&motion);
    test::ManualAnimationDriver driver;
    test::ManualScheduler clock;
    OnboardingKnobs knobs;
    VelmorandineWordmark mark(knobs, {QStringLiteral("Velm"), {}, {}, true, true}, nullptr, &clock);
    mark.show(); // comes on screen: the wave is scheduled
    // Takes times counted from the start and advances the clock by the difference, so calls must
    // come in rising order. The last time is kept between calls.
    auto phasesAt = [&](double seconds) {
        static double now = 0;
        clock.advance(seconds - now);
        now = seconds;
        return mark.phases();
    };
    // The expected rows fit a first letter starting at 0.55 s, each next one 0.05 s later, and
    // 0.14 s per phase. The fourth letter starts at 0.70 s, reaches phase 2 at 0.84 s and is back
    // at 0 by 1.12 s.
    EXPECT_EQ(phasesAt(0.549), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(phasesAt(0.55), (std::vector<int>{1, 0, 0, 0}));
    EXPECT_EQ(phasesAt(0.60), (std::vector<int>{1, 1, 0, 0}));
    EXPECT_EQ(phasesAt(0.69), (std::vector<int>{2, 1, 1, 0}));
    EXPECT_EQ(phasesAt(0.83), (std::vector<int>{3, 2, 2, 1}));
    EXPECT_EQ(phasesAt(0.97), (std::vector<int>{0, 3, 3, 2}));
    EXPECT_EQ(phasesAt(1.12), (std::vector<int>{0, 0, 0, 0}));
    // A replay tick starts another wave.
    knobs.setEntranceReplayTick(1);
    // The replay waits the same 0.55 s as the first wave: 1.12 + 0.55 = 1.67.
    EXPECT_EQ(phasesAt(1.67), (std::vector<int>{1, 0, 0, 0}));
    ReducedMotion::shared().setSource(nullptr);
}

TEST(VelmorandineWordmark, NoWaveWhenStaticReducedOrEmpty)
{
    struct Case {
        QString word;
        bool animates, reduced;
    };
    const Case cases[] = {
        {QStringLiteral("Velm"), false, false}, {QStringLiteral("Velm"), true, true}, {QString(), true, false}};
    for (const Case& c : cases) {
        ScriptedMotionPreference motion(!c.reduced);
        ReducedMotion::shared().setSource(&motion);
        test::ManualScheduler clock;
        OnboardingKnobs knobs;
        VelmorandineWordmark mark(knobs, {c.word, {}, {}, c.animates, true}, nullptr, &clock);
        // An empty word may ask for almost no room; at least 10 by 10 keeps the later grab from
        // being an empty picture.
        mark.resize(mark.sizeHint().expandedTo(QSize(10, 10)));
        mark.show();
        // Showing the mark and changing the tick both start a wave in an animated mark, so both
        // are tried before the clock runs well past a full wave.
        knobs.setEntranceReplayTick(5);
        clock.advance(5);
        for (int phase : mark.phases())
            EXPECT_EQ(phase, 0) << c.word.toStdString() << c.animates << c.reduced;
        const QImage shot = mark.grab().toImage();
        EXPECT_FALSE(shot.isNull());
        ReducedMotion::shared().setSource(nullptr);
    }
}

TEST(VelmorandineWordmark, SizeFollowsTheKnob)
{
    OnboardingKnobs knobs;
    VelmorandineWordmark mark(knobs, {QStringLiteral("Velmorandine"), 4, {}, false, true});
    const QSize small = mark.sizeHint();
    knobs.setMarkSize(56);
    // Doubling the width at size 56 fits a default of 28. The tolerance leaves room for font
    // metrics that do not scale exactly.
    EXPECT_NEAR(double(mark.sizeHint().width()) / small.width(), 2.0, 0.15);
    VelmorandineWordmark fixed(knobs, {QStringLiteral("Velmorandine"), 4, 28.0, false, true});
    // The knob is still at 56 here, yet the width matches the first mark at its default size,
    // because the spec carries its own 28.
    EXPECT_NEAR(fixed.sizeHint().width(), small.width(), 2) << "a size override ignores the knob";
}
