/*
 * Checks the pill's motion against explicit times in seconds, so no window or timer is needed. A
 * static curve describes the pulse, and a motion object combines it with entering, leaving and
 * scrubbing. Each change is started with the time at which it happens, and lookAt and isAnimating
 * are then asked about later times on that same scale.
 */
#include "ui/meeting/notes/MeetingPillMotion.h"

#include <gtest/gtest.h>

using namespace velm;

TEST(MeetingPillMotion, PulseDipsTo094AndSpringsBack)
{
    EXPECT_DOUBLE_EQ(MeetingPillMotion::pulseScale(0), 1);
    EXPECT_NEAR(MeetingPillMotion::pulseScale(0.05), 0.97, 0.005);
    EXPECT_NEAR(MeetingPillMotion::pulseScale(0.1), 0.94, 1e-9);
    EXPECT_GT(MeetingPillMotion::pulseScale(0.3), 0.97);
    EXPECT_DOUBLE_EQ(MeetingPillMotion::pulseScale(0.65), 1);

    // A pulse started at 10 and looked at 10.1 is 0.1 s into the curve, its 0.94 low point. At 11
    // it is past 0.65 s, where the curve is back at 1, so the scale is exact and nothing animates.
    MeetingPillMotion motion;
    motion.setShown(true, 0, true);
    motion.pulse(10);
    EXPECT_NEAR(motion.lookAt(10.1).scale, 0.94, 1e-9);
    EXPECT_TRUE(motion.isAnimating(10.1));
    EXPECT_DOUBLE_EQ(motion.lookAt(11).scale, 1);
    EXPECT_FALSE(motion.isAnimating(11));
}

TEST(MeetingPillMotion, ScrubbingLiftsUnlessMotionIsReduced)
{
    for (const bool reduce : {false, true}) {
        SCOPED_TRACE(reduce);
        MeetingPillMotion motion;
        motion.setShown(true, 0, true);
        motion.setScrubbing(true, 1, reduce);
        EXPECT_DOUBLE_EQ(motion.lookAt(1).scale, 1); // a spring from rest, or nothing at all
        // Two seconds let the spring settle to within 0.001 of its target.
        EXPECT_NEAR(motion.lookAt(3).scale, reduce ? 1.0 : MeetingPillMotion::kScrubScale, 1e-3);
        motion.setScrubbing(false, 3, reduce);
        EXPECT_NEAR(motion.lookAt(5).scale, 1.0, 1e-3);
    }
}

TEST(MeetingPillMotion, EntersAfterAWaitAndLeavesQuickly)
{
    MeetingPillMotion motion;
    motion.setShown(true, 0, false);
    // Waiting: present but not yet visible, blurred and lowered.
    EXPECT_TRUE(motion.isPresent(0.2));
    EXPECT_DOUBLE_EQ(motion.lookAt(0.2).opacity, 0);
    EXPECT_DOUBLE_EQ(motion.lookAt(0.2).offsetY, 16);
    EXPECT_DOUBLE_EQ(motion.lookAt(0.2).blur, 6);
    EXPECT_NEAR(motion.lookAt(0.2).entranceScale, 0.9, 1e-9);
    const auto settled = motion.lookAt(3);
    EXPECT_NEAR(settled.opacity, 1, 1e-3);
    EXPECT_NEAR(settled.offsetY, 0, 0.05);
    EXPECT_FALSE(motion.isAnimating(3));

    motion.setShown(false, 4, false);
    // The exit lasts no more than 0.2 s: at 4.1 the pill is partly faded but still present, at 4.2
    // it is gone.
    EXPECT_TRUE(motion.isPresent(4.1));
    EXPECT_GT(motion.lookAt(4.1).opacity, 0);
    EXPECT_LT(motion.lookAt(4.1).opacity, 1);
    EXPECT_FALSE(motion.isPresent(4.2));

    // Reduced motion: at once both ways.
    MeetingPillMotion still;
    still.setShown(true, 0, true);
    EXPECT_DOUBLE_EQ(still.lookAt(0).opacity, 1);
    still.setShown(false, 1, true);
    EXPECT_FALSE(still.isPresent(1));
}
