/*
 * Checks that a frame clock runs only while some object holds it. Holders acquire and release the
 * clock, and the tests watch the effect through its signals, its counters and the state of its
 * child animation. Waiting for real frames needs a running Qt event loop.
 */
#include "ui/tour/scenes/TourFrameClock.h"

#include <QAbstractAnimation>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace velm {
namespace {

QAbstractAnimation::State tickerState(const TourFrameClock& clock)
{
    // The ticker is looked up among the clock's children; finding none counts as stopped, so an
    // idle clock may have no ticker at all.
    const auto* ticker = clock.findChild<QAbstractAnimation*>();
    return ticker ? ticker->state() : QAbstractAnimation::Stopped;
}

TEST(TourFrameClock, TicksOnlyWhileHeldAndCarriesTheInjectedTime)
{
    TourFrameClock clock;
    double fakeNow = 12.5;
    clock.setTimeSource([&fakeNow] { return fakeNow; });
    QSignalSpy frames(&clock, &TourFrameClock::frame);
    QSignalSpy running(&clock, &TourFrameClock::runningChanged);

    // Idle: no ticker, and a frame asked for by hand is not delivered.
    EXPECT_FALSE(clock.isRunning());
    EXPECT_EQ(tickerState(clock), QAbstractAnimation::Stopped);
    clock.deliverFrame();
    EXPECT_EQ(clock.frameCount(), 0);

    QObject zoom;
    QObject reveal;
    clock.acquire(&zoom);
    // Acquiring twice counts as one hold: three calls give two holders and one runningChanged.
    clock.acquire(&zoom);
    clock.acquire(&reveal);
    EXPECT_EQ(clock.holderCount(), 2);
    EXPECT_EQ(running.count(), 1);
    EXPECT_EQ(tickerState(clock), QAbstractAnimation::Running);

    // The display pace delivers frames by itself, stamped with the source.
    ASSERT_TRUE(frames.wait());
    EXPECT_DOUBLE_EQ(frames.last().at(0).toDouble(), 12.5);
    // The lambda reads fakeNow by reference, so the next frame carries 13.0 without setting the
    // source again.
    fakeNow = 13.0;
    ASSERT_TRUE(frames.wait());
    EXPECT_DOUBLE_EQ(frames.last().at(0).toDouble(), 13.0);

    // One release undoes both of zoom's acquires; only reveal still keeps the clock running.
    clock.release(&zoom);
    EXPECT_TRUE(clock.isRunning());
    clock.release(&reveal);
    EXPECT_FALSE(clock.isRunning());
    EXPECT_EQ(running.count(), 2);
    EXPECT_EQ(tickerState(clock), QAbstractAnimation::Stopped);

    // Stopped means stopped: the counter stays where it was.
    const qint64 countWhenStopped = clock.frameCount();
    clock.deliverFrame();
    QCoreApplication::processEvents();
    EXPECT_EQ(clock.frameCount(), countWhenStopped);
}

TEST(TourFrameClock, AHolderThatGoesAwayReleasesTheClock)
{
    TourFrameClock clock;
    auto scene = std::make_unique<QObject>();
    clock.acquire(scene.get());
    EXPECT_TRUE(clock.isRunning());
    // Destroying the holder must free its hold, as no release call follows.
    scene.reset();
    EXPECT_FALSE(clock.isRunning());
    EXPECT_EQ(tickerState(clock), QAbstractAnimation::Stopped);

    // A release of a stranger changes nothing.
    QObject stranger;
    clock.release(&stranger);
    EXPECT_EQ(clock.holderCount(), 0);
}

TEST(TourFrameClock, WithoutAnInjectedSourceTheTimeMovesForward)
{
    TourFrameClock clock;
    clock.setTimeSource([] { return 99.0; });
    EXPECT_DOUBLE_EQ(clock.now(), 99.0);
    clock.setTimeSource({});
    const double first = clock.now();
    // Two quick reads may be equal, so this asks only that time never runs backwards.
    EXPECT_GE(clock.now(), first);
    EXPECT_LT(first, 99.0e6);
}

} // namespace
} // namespace velm
