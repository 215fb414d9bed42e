#include "platform/linux/PulseStreamClock.h"
#include "util/SoundCaptureClock.h"

#include <gtest/gtest.h>

#include <vector>

using namespace velm;

namespace {

struct OriginCase {
    const char* name;
    std::vector<double> origins; ///< What the updates told, in order.
    double expected;             ///< The origin dated by afterwards.
};

} // namespace

TEST(PulseStreamClock, DatesByTheMiddleOfTheLastThreeUpdates)
{
    const std::vector<OriginCase> cases = {
        {"first update", {10.0}, 10.0},
        {"two: the latest", {10.0, 10.0075}, 10.0075},
        // A busy server's or loop's update, late by a render, changes nothing.
        {"one late update", {10.0, 10.0, 10.0075}, 10.0},
        {"late update between good ones", {10.0, 10.0075, 10.0}, 10.0},
        {"late then early", {10.0, 10.001, 9.999}, 10.0},
        // The stream truly shifted: followed from its second update.
        {"shift seen once", {10.0, 10.0, 10.0, 10.0075}, 10.0},
        {"shift seen twice", {10.0, 10.0, 10.0, 10.0075, 10.0075}, 10.0075},
        {"unknown updates ignored", {10.0, SoundCaptureClock::kUnknown, 10.0, SoundCaptureClock::kUnknown}, 10.0},
    };
    for (const OriginCase& origin : cases) {
        SCOPED_TRACE(origin.name);
        PulseStreamClock clock;
        for (double told : origin.origins)
            clock.addOrigin(told);
        EXPECT_DOUBLE_EQ(clock.origin(), origin.expected);
    }
}

TEST(PulseStreamClock, StartsOverAfterAReset)
{
    PulseStreamClock clock;
    EXPECT_FALSE(SoundCaptureClock::isKnown(clock.origin()));
    for (double told : {10.0, 10.0, 10.0})
        clock.addOrigin(told);
    clock.reset();
    EXPECT_FALSE(SoundCaptureClock::isKnown(clock.origin())) << "a corked stream's old timing dated new data";
    // After the stream was corked for seconds, its first new update counts alone.
    clock.addOrigin(14.0);
    EXPECT_DOUBLE_EQ(clock.origin(), 14.0);
}

TEST(PulseStreamClock, AsksForAnUpdateOncePerRefresh)
{
    PulseStreamClock clock;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(clock.refreshDue(start)) << "the first data asked for no update";
    EXPECT_FALSE(clock.refreshDue(start + PulseStreamClock::kRefresh / 2));
    EXPECT_TRUE(clock.refreshDue(start + PulseStreamClock::kRefresh));
    clock.reset();
    EXPECT_TRUE(clock.refreshDue(start + PulseStreamClock::kRefresh + std::chrono::milliseconds(1)))
        << "a restarted stream waited for its update";
}
