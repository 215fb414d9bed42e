/*
 * Checks the opacity of locked notes and samples the flash over time.
 */
#include "ui/meeting/notes/MeetingLockLook.h"

#include <gtest/gtest.h>

using namespace velm;

TEST(MeetingLockLook, DimmedWhileLockedAndTheFlashPeaksAt120Milliseconds)
{
    EXPECT_DOUBLE_EQ(MeetingLockLook::opacity(true), 0.55);
    EXPECT_DOUBLE_EQ(MeetingLockLook::opacity(false), 1.0);
    // The flash rises evenly to 0.32 and fades over the next half second: 0.37 is halfway down,
    // hence 0.16.
    const struct {
        double at;
        double strength;
    } cases[] = {{-0.1, 0}, {0, 0}, {0.06, 0.16}, {0.12, 0.32}, {0.37, 0.16}, {0.62, 0}, {2, 0}};
    for (const auto& c : cases)
        EXPECT_NEAR(MeetingLockLook::flash(c.at), c.strength, 1e-9) << c.at;
}
