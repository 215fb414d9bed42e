// Per-frame work is paced by the screen and stops while its window is away.
#include "ui/motion/DisplayTicker.h"
#include "ui/motion/ScreenPacedAnimationDriver.h"
#include "ui/motion/ScreenRefreshRate.h"
#include "ui/motion/WindowPresence.h"

#include "support/EventLoop.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QVariantAnimation>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace velm;
using velm::test::spinFor;
using velm::test::waitUntil;

namespace {

// Calls with a null screen and with a widget must both give a usable number, so that callers can
// divide by the rate without checking it first.
TEST(ScreenRefreshRate, UnknownRatesCountAsSixty)
{
    EXPECT_EQ(refreshRateOf(static_cast<const QScreen*>(nullptr)), 60);
    QWidget widget;
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_TRUE(screen);
    // A reported rate of 1 or less counts as unknown. A screen reporting 75 is expected back as
    // 75, one reporting 0 as 60.
    const double expected = screen->refreshRate() > 1 ? screen->refreshRate() : 60;
    EXPECT_EQ(refreshRateOf(widget), expected);
}

struct PaceCase {
    const char* name;
    // What the driver's callback returns as the screen's rate; 0 stands for a screen that does not
    // know.
    double screenRate;
    // What framesPerSecond() must report, and the rate that caps the frame count in the test.
    double expectedRate;
};

class ScreenPacedAnimationDriverTest : public ::testing::TestWithParam<PaceCase> {};

TEST_P(ScreenPacedAnimationDriverTest, AnAnimationGetsNoMoreFramesThanTheScreenShows)
{
    const PaceCase c = GetParam();
    {
        // The driver lives in its own scope, so that its destructor has run before the second
        // animation starts. The rate is copied into the callback.
        ScreenPacedAnimationDriver driver([rate = c.screenRate] { return rate; });
        EXPECT_EQ(driver.framesPerSecond(), c.expectedRate);
        driver.install();
        constexpr int kDurationMs = 600;
        QVariantAnimation animation;
        animation.setStartValue(0.0);
        animation.setEndValue(1.0);
        animation.setDuration(kDurationMs);
        int frames = 0;
        // Connected only after the start and end values are set, so changes caused by setting them
        // up are not counted as frames.
        QObject::connect(&animation, &QVariantAnimation::valueChanged, [&frames] { ++frames; });
        QElapsedTimer wall;
        // Started before the animation, so the measured time covers the whole run and the upper
        // limit below can only come out too generous.
        wall.start();
        animation.start();
        ASSERT_TRUE(waitUntil([&] { return animation.state() == QAbstractAnimation::Stopped; }, 20000));
        // Frames fall on the frame boundaries of the time it ran (a busy
        // machine gives fewer, never more): the start, one per boundary, the end.
        const double seconds = wall.elapsed() / 1000.0;
        // With a 20 Hz screen and a run of 0.65 s the limit is int(13.0) + 2 = 15 frames; at 60 Hz
        // it is 39 + 2 = 41.
        EXPECT_LE(frames, int(seconds * c.expectedRate) + 2) << "over " << seconds << " s";
        EXPECT_GT(frames, 2);
        EXPECT_EQ(animation.currentValue().toDouble(), 1.0) << "it still ends where it should";
    }
    // The driver gone, Qt's own clock drives again.
    QVariantAnimation after;
    after.setDuration(50);
    after.setStartValue(0.0);
    after.setEndValue(1.0);
    after.start();
    EXPECT_TRUE(waitUntil([&] { return after.state() == QAbstractAnimation::Stopped; }, 5000));
}

INSTANTIATE_TEST_SUITE_P(Rates, ScreenPacedAnimationDriverTest,
                         ::testing::Values(PaceCase{"slowScreen", 20, 20}, PaceCase{"thirtyHertz", 30, 30},
                                           PaceCase{"fastScreenKeepsQtsPace", 144, 60}, PaceCase{"unknownRate", 0, 60}),
                         [](const ::testing::TestParamInfo<PaceCase>& info) { return std::string(info.param.name); });

/// A window with a child that a ticker follows, and the ticks it got.
struct FollowedWindow {
    QWidget window;
    // Owned by the window through Qt's parent relation, so nothing here deletes it.
    QWidget* child = new QWidget(&window);
    int ticks = 0;
    // Declared last and so destroyed first: its callback writes to ticks and it follows a child of
    // window, and both must outlive it.
    DisplayTicker ticker{[this] { ++ticks; }};

    FollowedWindow()
    {
        window.resize(200, 120);
        child->setGeometry(10, 10, 50, 50);
        ticker.followWindowOf(child);
    }
    bool shown()
    {
        // showNormal() also undoes minimising, which lets the hidden and the minimised case share
        // this way back. Exposure is reported through the event loop, and the window handle may
        // still be null at first, hence the wait with both checks.
        window.showNormal();
        return waitUntil([this] { return window.windowHandle() && window.windowHandle()->isExposed(); });
    }
    /// Whether ticks arrive (five of them) within the test's patience.
    bool ticking()
    {
        // Counts from the present total, so ticks from an earlier run cannot satisfy it: with 12
        // already counted, it waits for 17.
        const int before = ticks;
        return waitUntil([&] { return ticks >= before + 5; }, 5000);
    }
};

struct AwayCase {
    const char* name;
    // The test calls goAway and comeBack twice on the same window, so a new case must be
    // repeatable.
    std::function<void(FollowedWindow&)> goAway;
    std::function<void(FollowedWindow&)> comeBack;
};

class DisplayTickerAwayTest : public ::testing::TestWithParam<AwayCase> {};

TEST_P(DisplayTickerAwayTest, NoTicksWhileAwayAndTicksAgainWhenBack)
{
    const AwayCase c = GetParam();
    FollowedWindow followed;
    ASSERT_TRUE(followed.shown());
    followed.ticker.begin();
    ASSERT_TRUE(followed.ticking());

    c.goAway(followed);
    ASSERT_TRUE(waitUntil([&] { return followed.ticker.state() != QAbstractAnimation::Running; }, 5000));
    EXPECT_TRUE(followed.ticker.isWaitingForWindow());
    // Read only once the ticker has left Running, so a last tick on the way out is not taken for
    // one while away.
    const int away = followed.ticks;
    spinFor(300);
    EXPECT_EQ(followed.ticks, away) << "no frame for a window nobody sees";
    // A run asked for meanwhile waits too.
    followed.ticker.begin();
    EXPECT_NE(followed.ticker.state(), QAbstractAnimation::Running);

    // No begin() follows here: coming back must be enough to start the run that was asked for
    // while away.
    c.comeBack(followed);
    EXPECT_TRUE(followed.ticking()) << "back on screen, it runs again";

    // Cancelled while away, it stays stopped on the way back.
    c.goAway(followed);
    ASSERT_TRUE(waitUntil([&] { return followed.ticker.state() != QAbstractAnimation::Running; }, 5000));
    followed.ticker.cancel();
    c.comeBack(followed);
    // When only the child was hidden, the window stayed exposed and this returns at once. The 200
    // ms after it give an unwanted restart time to show up.
    ASSERT_TRUE(waitUntil([&] { return followed.window.windowHandle()->isExposed(); }, 5000));
    spinFor(200);
    EXPECT_EQ(followed.ticker.state(), QAbstractAnimation::Stopped);
    EXPECT_FALSE(followed.ticker.isWaitingForWindow());
}

INSTANTIATE_TEST_SUITE_P(Ways, DisplayTickerAwayTest,
                         ::testing::Values(AwayCase{"windowHidden", [](FollowedWindow& f) { f.window.hide(); },
                                                    [](FollowedWindow& f) { f.shown(); }},
                                           AwayCase{"windowMinimised",
                                                    [](FollowedWindow& f) { f.window.showMinimized(); },
                                                    [](FollowedWindow& f) { f.shown(); }},
                                           AwayCase{"widgetHidden", [](FollowedWindow& f) { f.child->hide(); },
                                                    [](FollowedWindow& f) { f.child->show(); }}),
                         [](const ::testing::TestParamInfo<AwayCase>& info) { return std::string(info.param.name); });

TEST(DisplayTickerPace, AFollowingTickerKeepsToTheScreensRate)
{
    FollowedWindow followed;
    ASSERT_TRUE(followed.shown());
    followed.ticker.setRateLimit(1000); // asks for more than any screen shows
    // Qt's animation clock at 250 frames a second, so that the cap shows.
    ScreenPacedAnimationDriver fast([] { return 250.0; });
    fast.install();
    QElapsedTimer wall;
    wall.start();
    followed.ticker.begin();
    ASSERT_TRUE(followed.ticking());
    spinFor(500);
    followed.ticker.cancel();
    const double seconds = wall.elapsed() / 1000.0;
    // Dividing by 0.8 allows a quarter more than the screen's rate. At 60 Hz over 0.65 s that is
    // int(48.75) + 2 = 50 ticks.
    EXPECT_LE(followed.ticks, int(seconds * refreshRateOf(*followed.child) / 0.8) + 2);
}

TEST(WindowPresence, FollowsTheWidgetIntoAnotherWindow)
{
    QWidget first, second;
    auto* child = new QWidget(&first);
    // Made before either window is shown, so it has to learn of the first show by itself.
    WindowPresence presence(*child);
    EXPECT_FALSE(presence.isPresent()) << "never shown";
    first.show();
    second.show();
    ASSERT_TRUE(waitUntil([&] { return presence.isPresent(); }, 5000));
    second.hide();
    spinFor(50);
    EXPECT_TRUE(presence.isPresent()) << "another window's hide is not ours";
    // QWidget::setParent() hides the widget, so it needs its own show() afterwards. Only then does
    // the next check speak of the hidden window and not of a hidden child.
    child->setParent(&second);
    child->show();
    EXPECT_FALSE(presence.isPresent()) << "the new window is hidden";
    second.show();
    EXPECT_TRUE(waitUntil([&] { return presence.isPresent(); }, 5000));
    // A minimised window counts as away although it was never hidden.
    second.showMinimized();
    EXPECT_TRUE(waitUntil([&] { return !presence.isPresent(); }, 5000));
}

} // namespace
