// The aurora's animated state: transitions, the frame step cap, the
// completion bloom, the octave clamp, and the configurations the edge glow
// and the appearance give it.
#include "ui/aurora/AuroraModel.h"
#include "ui/aurora/AuroraPalette.h"
#include "ui/aurora/AuroraView.h"
#include "ui/onboarding/kit/AuroraEdgeGlow.h"
#include "ui/onboarding/kit/OnboardingKnobs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace velm;

namespace {

// Sets only what a response transition depends on; the other fields keep the defaults of
// AuroraConfig.
AuroraConfig withTargets(float hover, float tone, double duration = 0.55, bool easeOut = false)
{
    AuroraConfig c;
    c.hoverTarget = hover;
    c.toneTarget = tone;
    c.responseDuration = duration;
    c.responseUsesEaseOut = easeOut;
    return c;
}

} // namespace

TEST(AuroraTransition, ValuesOverTimeFollowTheCurve)
{
    // `at` counts seconds from the start of the transition, and `expected` is the first component;
    // the second runs to 2 and so must be twice that.
    struct Case {
        bool easeOut;
        double at;
        float expected;
    };
    // smoothstep c²(3−2c) and ease-out 1−(1−c)³ over 1 s from 0 to 1.
    const Case cases[] = {{false, -1, 0},      {false, 0, 0},           {false, 0.25, 0.15625f},
                          {false, 0.5, 0.5f},  {false, 1, 1},           {false, 5, 1},
                          {true, 0.5, 0.875f}, {true, 0.25, 0.578125f}, {true, 1, 1}};
    for (const Case& c : cases) {
        // A start at 10 and not at 0 shows that the time is taken relative to the start.
        AuroraTransition t{{0, 0}, {1, 2}, 10, 1, c.easeOut};
        const auto v = t.valueAt(10 + c.at);
        EXPECT_NEAR(v[0], c.expected, 1e-5) << "easeOut " << c.easeOut << " at " << c.at;
        EXPECT_NEAR(v[1], 2 * c.expected, 1e-5);
    }
    AuroraTransition t{{0.2f, 0.2f}, {1, 1}, 0, 1, false};
    EXPECT_FLOAT_EQ(t.valueAt(std::numeric_limits<double>::quiet_NaN())[0], 0.2f) << "not a number: start value";
}

TEST(AuroraTransition, ZeroAndTinyDurationsBehaveAsOneMillisecond)
{
    // Zero, tiny and negative durations all have to act as 0.001 s, which also keeps the division
    // by the duration finite.
    for (double duration : {0.0, 1e-6, -3.0}) {
        AuroraTransition t{{0, 0}, {1, 1}, 0, duration, false};
        EXPECT_FLOAT_EQ(t.valueAt(0.0005)[0], 0.5f) << duration; // half of 0.001 s: smoothstep(0.5)
        EXPECT_FLOAT_EQ(t.valueAt(0.001)[0], 1.0f) << duration;
    }
}

TEST(AuroraModel, SameTargetDoesNotRestartARunningTransition)
{
    AuroraModel model(0);
    // The second argument says whether the change is immediate, the third is the time it is made.
    // A transition from 0 to 1 starts here at 0 and lasts 0.55 s.
    model.apply(withTargets(1, 0), false, 0);
    model.apply(withTargets(1, 0), false, 0.3); // same pair later
    // With a restart, the start would be 0.3 and the value would reach 1 only at 0.85 s. Applying
    // an unchanged configuration again must not hold the animation back.
    EXPECT_DOUBLE_EQ(model.response().start, 0);
    EXPECT_NEAR(model.response().valueAt(0.55)[0], 1, 1e-6);

    // A new target starts from where the value is now.
    const float midway = model.response().valueAt(0.3)[0];
    model.apply(withTargets(0, 1), false, 0.3);
    EXPECT_DOUBLE_EQ(model.response().start, 0.3);
    EXPECT_FLOAT_EQ(model.response().from[0], midway);
    EXPECT_FLOAT_EQ(model.response().target[1], 1);

    // Not a number always counts as a change.
    model.apply(withTargets(std::numeric_limits<float>::quiet_NaN(), 1), false, 0.4);
    EXPECT_DOUBLE_EQ(model.response().start, 0.4);
}

TEST(AuroraModel, ImmediateApplyJumpsAndKeepsDurationAndCurve)
{
    AuroraModel model(0);
    model.apply(withTargets(1, 1), true, 2);
    // Start and target are the same after an immediate change, so the value is 1 at any time,
    // while the duration stays at 0.55 s and is not set to zero.
    EXPECT_EQ(model.response().from, (AuroraVec2{1, 1}));
    EXPECT_DOUBLE_EQ(model.response().duration, 0.55);
    // The model's own hover and tone are refreshed by advance, so it is called before they are
    // read.
    model.advance(2, 10, 10);
    EXPECT_FLOAT_EQ(model.hover(), 1);
    EXPECT_FLOAT_EQ(model.tone(), 1);
}

TEST(AuroraModel, PhaseAdvanceIsCappedPerFrame)
{
    AuroraModel model(0);
    AuroraConfig c;
    c.speed = 1;
    model.apply(c, false, 0);
    // A step of 0.01 s is below the cap of 1/15 s, about 0.067 s, and counts in full.
    model.advance(0.01, 10, 10);
    EXPECT_NEAR(model.phase(), 0.01f, 1e-6);
    // The gap is 4.99 s but adds only 1/15 s to the phase, so the picture does not leap after a
    // stall.
    model.advance(5.0, 10, 10); // a stall of five seconds
    EXPECT_NEAR(model.phase(), 0.01f + 1.0f / 15, 1e-6);
    // Hover speeds the drift up by 1 + 1.5.
    AuroraModel fast(0);
    AuroraConfig hovered = withTargets(1, 0);
    hovered.speed = 1;
    fast.apply(hovered, true, 0);
    // 0.04 s stays under the cap, so the phase gains 2.5 × 0.04 = 0.1.
    fast.advance(0.04, 10, 10);
    EXPECT_NEAR(fast.phase(), 2.5f * 0.04f, 1e-6);
}

TEST(AuroraModel, CompletionReachesOneAndClearsAtOnce)
{
    AuroraModel model(0);
    AuroraConfig c;
    c.completionTarget = 1;
    model.apply(c, false, 0);
    double now = 0;
    int frames = 0;
    // Completion grows by 1.4 a second. At 60 frames a second, 42 frames reach 0.98 and the 43rd
    // gets to 1, at about 0.717 s. The frame limit ends the loop if completion stops growing.
    while (model.completion() < 1 && frames < 1000) {
        now += 1.0 / 60;
        model.advance(now, 10, 10);
        ++frames;
    }
    EXPECT_FLOAT_EQ(model.completion(), 1);
    EXPECT_NEAR(now, 1 / 1.4, 1.0 / 60 + 1e-9); // about 0.71 s
    // Big frame gaps still gain at most 1.4/15 each.
    AuroraModel slow(0);
    slow.apply(c, false, 0);
    // One second passes, but only 1/15 s of it counts, which gives about 0.093.
    slow.advance(1.0, 10, 10);
    EXPECT_NEAR(slow.completion(), 1.4f / 15, 1e-6);
    c.completionTarget = 0;
    // Going back to 0 takes effect in apply itself, with no fade and no call of advance.
    model.apply(c, false, now);
    EXPECT_FLOAT_EQ(model.completion(), 0);
}

TEST(AuroraModel, UniformsClampOctavesAndApplyHoverAndTone)
{
    struct Case {
        int octaves, expected;
    };
    // The octave count is held between 1 and 6: 0 and −4 become 1, and 9 becomes 6.
    for (const Case c : {Case{0, 1}, Case{-4, 1}, Case{3, 3}, Case{6, 6}, Case{9, 6}}) {
        AuroraModel model(0);
        AuroraConfig config;
        config.octaves = c.octaves;
        model.apply(config, true, 0);
        EXPECT_EQ(model.advance(0, 10, 10).octaves, c.expected) << c.octaves;
    }
    AuroraModel model(0);
    AuroraConfig config = withTargets(1, 1);
    // Applied at once, so that hover and tone are already at 1 in the frame taken at the same
    // time.
    model.apply(config, true, 0);
    const AuroraUniforms u = model.advance(0, 480, 600);
    EXPECT_EQ(u.resolution, (AuroraVec2{480, 600}));
    EXPECT_FLOAT_EQ(u.speed, 1);
    EXPECT_NEAR(u.glowLum, 0.893f + 0.3f, 1e-6);
    // The order matters: the growth is added first, then the sum is scaled. Scaling first would
    // give a larger reach, because the 0.35 would escape the factor of 0.8.
    EXPECT_NEAR(u.edgeReach, (config.edgeReach + 0.35f) * 0.8f, 1e-6);
    EXPECT_NEAR(u.alpha, std::min((config.alpha + 0.15f) * 0.45f, 1.0f), 1e-6);
    // (3 + 0.15) × 0.45 = 1.4175, well above the cap.
    config.alpha = 3;
    model.apply(config, true, 0);
    EXPECT_FLOAT_EQ(model.advance(0, 1, 1).alpha, 1) << "alpha is capped at 1";
}

TEST(AuroraPalette, FollowsTheAppearanceUnlessCustom)
{
    // The second argument selects the dark palette; the configuration itself is the same in both
    // calls.
    const AuroraConfig light = AuroraView::withAppearancePalette(AuroraConfig{}, false);
    const AuroraConfig dark = AuroraView::withAppearancePalette(AuroraConfig{}, true);
    EXPECT_NEAR(light.paletteInner[0], 0.867f, 2e-4);
    EXPECT_NEAR(light.paletteOuter[2], 0.875f, 2e-4);
    EXPECT_NEAR(dark.paletteInner[0], 0.796f, 2e-4);
    EXPECT_NEAR(dark.paletteMid[1], 0.322f, 2e-4);

    OnboardingKnobs knobs;
    // Index 1 is the middle colour and index 2 the outer one. The small tolerance covers the
    // rounding when QColor stores components as integers.
    EXPECT_NEAR(knobs.auroraPalette(true)[1].greenF(), auroraPalette(true)[1][1], 2e-4);
    EXPECT_NEAR(knobs.auroraPalette(false)[2].blueF(), auroraPalette(false)[2][2], 2e-4);
    // From here on the knobs' own colours win, so the appearance passed in no longer changes the
    // answer.
    knobs.setAuroraCustomPalette(true);
    knobs.setAuroraMid(QColor(10, 200, 30));
    for (bool toned : {true, false})
        EXPECT_EQ(knobs.auroraPalette(toned)[1], QColor(10, 200, 30)) << toned;
}

TEST(AuroraPalette, ColourHelpers)
{
    EXPECT_EQ(auroraComponents(QColor()), (std::array<float, 3>{1, 1, 1})) << "unconvertible: white";
    EXPECT_EQ(mixedWithWhite(QColor(), 0.3), QColor::fromRgbF(1, 1, 1));
    const QColor half = QColor::fromRgbF(0.2f, 0.4f, 0.6f, 0.5f);
    const QColor kept = mixedWithWhite(half, 0);
    EXPECT_NEAR(kept.redF(), 0.2, 1e-3);
    EXPECT_FLOAT_EQ(kept.alphaF(), 1) << "opacity forced to 1";
    EXPECT_EQ(mixedWithWhite(half, 1), QColor::fromRgbF(1, 1, 1));
    // Mixing moves each channel towards 1 by the given share: blue goes from 0.6 to 0.6 × 0.75 +
    // 0.25 = 0.7.
    EXPECT_NEAR(mixedWithWhite(half, 0.25).blueF(), 0.6 * 0.75 + 0.25, 1e-3);
}

TEST(AuroraEdgeGlow, ConfigurationFromKnobs)
{
    OnboardingKnobs knobs;
    struct Case {
        bool toned, responds, hovered;
        float hover, tone;
    };
    // Hover needs both a glow that responds and a hovered button. Tone applies only while hover
    // does not, so the fourth case, with everything true, gives hover 1 and tone 0.
    const Case cases[] = {
        {false, false, true, 0, 0}, {true, false, true, 0, 1}, {true, true, false, 0, 1},
        {true, true, true, 1, 0},   {false, true, true, 1, 0},
    };
    for (const Case& c : cases) {
        knobs.setCtaHovered(c.hovered);
        // After the knobs come dark, toned and responds, in that order.
        const AuroraConfig config = AuroraEdgeGlow::makeConfig(knobs, true, c.toned, c.responds);
        EXPECT_EQ(config.hoverTarget, c.hover) << c.toned << c.responds << c.hovered;
        EXPECT_EQ(config.toneTarget, c.tone) << c.toned << c.responds << c.hovered;
    }
    knobs.setAuroraReach(0.5);
    const AuroraConfig dark = AuroraEdgeGlow::makeConfig(knobs, true, false, false);
    const AuroraConfig light = AuroraEdgeGlow::makeConfig(knobs, false, false, false);
    EXPECT_FLOAT_EQ(dark.edgeReach, 0.5f);
    // The light appearance gets 0.12 more alpha than the dark one with the same knobs.
    EXPECT_NEAR(light.alpha - dark.alpha, 0.12f, 1e-6);
    // Heights run from 0 at the bottom to 1 at the top, so 1.1 puts the pill's centre just above
    // the view.
    EXPECT_EQ(dark.pillCenter, (AuroraVec2{0.5f, 1.1f}));
}
