// Glows and pulses behind other windows on a real X server (Xvfb, no window
// manager: a window is placed where it asks and mapped on top). A glow whose
// area another window covers stops, though its own window is only partly
// covered, and goes on once uncovered; a pulse does the same. CTest runs
// these through xvfb-run; elsewhere they skip.
#include "ui/aurora/AuroraView.h"
#include "ui/kit/OnScreenWatch.h"
#include "ui/motion/SeenAnimationGate.h"

#include "support/EventLoop.h"

#include <QGuiApplication>
#include <QVariantAnimation>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

using namespace velm;
using velm::test::waitUntil;

namespace {

#define REQUIRE_X11()                                                                                                  \
    if (QGuiApplication::platformName() != QLatin1String("xcb"))                                                       \
    GTEST_SKIP() << "needs an X server (run by the integration test under xvfb-run)"

/// A top-level window at `frame` on the screen, painted opaque.
std::unique_ptr<QWidget> windowAt(const QRect& frame)
{
    auto window = std::make_unique<QWidget>();
    window->setAttribute(Qt::WA_OpaquePaintEvent, false);
    window->setAutoFillBackground(true);
    window->setGeometry(frame);
    return window;
}

bool exposed(const QWidget& window)
{
    return window.windowHandle() && window.windowHandle()->isExposed();
}

/// A glow's frames go on: a few more drawn from now.
bool drawsOn(const AuroraView& glow)
{
    const int from = glow.framesDrawn();
    return waitUntil([&] { return glow.framesDrawn() >= from + 3; }, 15000);
}

} // namespace

TEST(X11AuroraCoverage, AGlowAndAPulseStopWhileAnotherWindowCoversThemAndGoOnWhenUncovered)
{
    REQUIRE_X11();
    // A window of two cards: the glow's at the top left, the pulse's and a
    // witness glow's at the bottom right.
    const auto window = windowAt(QRect(0, 0, 640, 480));
    auto* glow = new AuroraView(window.get(), AuroraView::Backend::processor, AuroraMask::border);
    glow->setBorderShape(12, 20);
    glow->setGeometry(20, 20, 240, 90);
    auto* witness = new AuroraView(window.get(), AuroraView::Backend::processor, AuroraMask::border);
    witness->setBorderShape(12, 20);
    witness->setGeometry(380, 360, 240, 90);
    auto* dot = new QWidget(window.get());
    dot->setGeometry(340, 380, 18, 18);
    QVariantAnimation pulse;
    pulse.setStartValue(0.0);
    pulse.setEndValue(1.0);
    pulse.setDuration(1800);
    pulse.setLoopCount(-1);
    new SeenAnimationGate(pulse, *dot);
    window->show();
    ASSERT_TRUE(waitUntil([&] { return exposed(*window); }, 15000));
    ASSERT_TRUE(waitUntil([&] { return glow->isRunning() && witness->isRunning(); }, 15000));
    ASSERT_TRUE(drawsOn(*glow));
    ASSERT_TRUE(waitUntil([&] { return pulse.state() == QAbstractAnimation::Running; }));

    // Another window over the glow's card only: the window is partly seen.
    const auto cover = windowAt(QRect(0, 0, 300, 160));
    cover->show();
    ASSERT_TRUE(waitUntil([&] { return exposed(*cover); }, 15000));
    ASSERT_TRUE(waitUntil([&] { return !glow->isRunning(); }, 15000)) << "a covered glow stops";
    EXPECT_FALSE(OnScreenWatch::isOnScreen(*glow));
    EXPECT_TRUE(OnScreenWatch::isOnScreen(*witness));
    const int coveredAt = glow->framesDrawn();
    ASSERT_TRUE(drawsOn(*witness)) << "the window's uncovered glow draws on";
    EXPECT_EQ(glow->framesDrawn(), coveredAt) << "no frames while covered";
    EXPECT_EQ(pulse.state(), QAbstractAnimation::Running) << "the uncovered pulse goes on";

    // The cover moves over the pulse and the witness: the glow goes on, they stop.
    cover->setGeometry(320, 340, 320, 140);
    ASSERT_TRUE(waitUntil([&] { return glow->isRunning() && !witness->isRunning(); }, 15000));
    ASSERT_TRUE(drawsOn(*glow));
    ASSERT_TRUE(waitUntil([&] { return pulse.state() == QAbstractAnimation::Paused; }, 15000));

    // A cover that leaves a strip of the glow seen does not stop it.
    cover->setGeometry(0, 0, 200, 160);
    ASSERT_TRUE(waitUntil([&] { return witness->isRunning() && pulse.state() == QAbstractAnimation::Running; }, 15000));
    EXPECT_TRUE(glow->isRunning());
    EXPECT_TRUE(OnScreenWatch::isOnScreen(*glow));

    // The cover gone, a hidden window stops everything and shown again resumes it.
    cover->hide();
    window->hide();
    ASSERT_TRUE(waitUntil([&] { return !glow->isRunning() && pulse.state() == QAbstractAnimation::Paused; }));
    window->show();
    ASSERT_TRUE(waitUntil([&] { return glow->isRunning() && pulse.state() == QAbstractAnimation::Running; }, 15000));
    ASSERT_TRUE(drawsOn(*glow));
}

TEST(X11AuroraCoverage, AGlowScrolledFromUnderACoverGoesOn)
{
    REQUIRE_X11();
    const auto window = windowAt(QRect(0, 0, 640, 480));
    auto* content = new QWidget(window.get());
    content->setGeometry(0, 0, 640, 480);
    auto* glow = new AuroraView(content, AuroraView::Backend::processor, AuroraMask::border);
    glow->setBorderShape(12, 20);
    glow->setGeometry(20, 20, 240, 90);
    window->show();
    ASSERT_TRUE(waitUntil([&] { return exposed(*window) && glow->isRunning(); }, 15000));
    const auto cover = windowAt(QRect(0, 0, 300, 160));
    cover->show();
    ASSERT_TRUE(waitUntil([&] { return !glow->isRunning(); }, 15000));

    // The glow's parent moves inside the window (a scroll), out from under the cover.
    content->move(0, 250);
    ASSERT_TRUE(waitUntil([&] { return glow->isRunning(); }, 15000));
    ASSERT_TRUE(drawsOn(*glow));
}

TEST(X11AuroraCoverage, AGlowMadeInAWindowAlreadyBehindAnotherNeverRuns)
{
    REQUIRE_X11();
    // The meetings list behind the meeting window opened first: the server
    // tells of no change when the card's glow starts following the list.
    const auto window = windowAt(QRect(0, 0, 640, 480));
    window->show();
    ASSERT_TRUE(waitUntil([&] { return exposed(*window); }, 15000));
    const auto cover = windowAt(QRect(0, 0, 400, 300));
    cover->show();
    ASSERT_TRUE(waitUntil([&] { return exposed(*cover); }, 15000));
    auto* glow = new AuroraView(window.get(), AuroraView::Backend::processor, AuroraMask::border);
    glow->setBorderShape(12, 20);
    glow->setGeometry(20, 20, 240, 90);
    auto* witness = new AuroraView(window.get(), AuroraView::Backend::processor, AuroraMask::border);
    witness->setBorderShape(12, 20);
    witness->setGeometry(380, 360, 240, 90);
    glow->show();
    witness->show();
    ASSERT_TRUE(waitUntil([&] { return witness->framesDrawn() > 3; }, 15000));
    EXPECT_FALSE(glow->isRunning());
    EXPECT_FALSE(OnScreenWatch::isOnScreen(*glow));

    cover->hide();
    ASSERT_TRUE(waitUntil([&] { return glow->isRunning(); }, 15000));
    ASSERT_TRUE(drawsOn(*glow));
}
