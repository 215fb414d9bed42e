/*
 * Runs the real clock on a live event loop, checking that a repeating callback can stop itself
 * from inside its own tick.
 */
#include "vocabulary/QtCaptureClock.h"

#include "support/EventLoop.h"

#include <gtest/gtest.h>

namespace velm {
namespace {

TEST(QtCaptureClock, RepeatsUntilStoppedAndCallsOnceAfterADelay)
{
    QtCaptureClock clock;
    int ticks = 0;
    int delayed = 0;
    clock.startRepeating(5, [&] {
        if (++ticks == 3)
            clock.stopRepeating();
    });
    clock.callAfter(5, [&] { ++delayed; });
    EXPECT_TRUE(test::waitUntil([&] { return ticks == 3 && delayed == 1; }));
    // Ten more intervals pass here, so a surplus tick would show.
    test::spinFor(50);
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(delayed, 1);
    EXPECT_GE(clock.nowMilliseconds(), 0);
}

} // namespace
} // namespace velm
