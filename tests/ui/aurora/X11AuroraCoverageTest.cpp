// Glows and pulses behind other windows on a real X server (Xvfb, no window
// manager: a window is placed where it asks and mapped on top). A glow whose
// area another window covers stops, though its own window is only partly
// covered, and goes on once uncovered; a pulse does the same. Then the same
// on a composed desktop (openbox and xcompmgr). CTest runs these through
// xvfb-run; elsewhere they skip.
#include "ui/aurora/AuroraView.h"
#include "ui/kit/CompositorStatus.h"
#include "ui/kit/GlassWindowShape.h"
#include "ui/kit/OnScreenWatch.h"
#include "ui/kit/WindowCoverage.h"
#include "ui/motion/SeenAnimationGate.h"

#include "support/EventLoop.h"

#include <QGuiApplication>
#include <QProcess>
#include <QVariantAnimation>
#include <QWidget>
#include <QWindow>

#include <X11/Xlib.h>
#include <X11/extensions/Xcomposite.h>
#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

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

namespace {

/// The desktop under a compositing manager (openbox framing the windows,
/// xcompmgr composing them), where the server tells every window it is
/// unobscured: a window counts as covered when mapped opaque windows above
/// its frame cover all of it, as without one. Each case starts with the
/// subject wholly under one opaque window, then changes what lies above it.
struct Covers {
    QWidget& subject;
    QWidget& cover;
    QWidget& second;      ///< opaque, not shown at first
    QWidget& translucent; ///< of an ARGB visual, not shown at first
    /// Ours, of an ARGB visual, drawing what hides what lies behind over
    /// all of it / inside a shadow margin; not shown at first.
    QWidget& hiding;
    QWidget& margined;
    std::shared_ptr<void> overlay;
};

/// The screen's composite overlay window, mapped over every other as
/// compositing managers that draw into it have it (xcompmgr draws on the
/// root instead); held by a client of its own until released.
std::shared_ptr<void> mapOverlayWindow()
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return nullptr;
    XCompositeGetOverlayWindow(display, DefaultRootWindow(display));
    XSync(display, False);
    return std::shared_ptr<void>(display, [](void* held) {
        auto* display = static_cast<Display*>(held);
        XCompositeReleaseOverlayWindow(display, DefaultRootWindow(display));
        XCloseDisplay(display);
    });
}

/// One change to the windows above, and whether the subject is covered once it took effect.
struct Step {
    std::function<void(Covers&)> change;
    bool coveredAfter;
};

struct ComposedCase {
    const char* name;
    std::vector<Step> steps;
};

void PrintTo(const ComposedCase& composed, std::ostream* out)
{
    *out << composed.name;
}

// The subject's inside lies at (200, 200) 400x300; the cover's at (150, 150) 500x400.
const ComposedCase kComposedCases[] = {
    {"ACoverLeavingAStripThenASecondOverIt",
     {{[](Covers& c) { c.cover.setGeometry(150, 150, 410, 400); }, false}, {[](Covers& c) { c.second.show(); }, true}}},
    {"ATranslucentWindowOnly",
     {{[](Covers& c) {
           c.translucent.show();
           c.cover.hide();
       },
       false}}},
    {"ACoverMovedAwayAndBack",
     {{[](Covers& c) { c.cover.move(700, 150); }, false}, {[](Covers& c) { c.cover.move(150, 150); }, true}}},
    {"ACoverHiddenAndShownAgain",
     {{[](Covers& c) { c.cover.hide(); }, false}, {[](Covers& c) { c.cover.show(); }, true}}},
    {"TheCompositorsOverlayMapped",
     {{[](Covers& c) {
           c.overlay = mapOverlayWindow();
           ASSERT_TRUE(c.overlay) << "the display opens";
           c.cover.hide();
       },
       false}}},
    {"TheCoverLowered", {{[](Covers& c) { c.cover.lower(); }, false}}},
    {"OurWindowHidingWhatLiesBehindMovedAwayBackAndHidden",
     {{[](Covers& c) {
           c.hiding.show();
           c.cover.hide();
       },
       true},
      {[](Covers& c) { c.hiding.move(700, 150); }, false},
      {[](Covers& c) { c.hiding.move(150, 150); }, true},
      {[](Covers& c) { c.hiding.hide(); }, false},
      {[](Covers& c) { c.hiding.show(); }, true}}},
    // Its drawing lies 40 px inside its window.
    {"OurHidingWindowsShadowMarginOnlyOverAStrip",
     {{[](Covers& c) {
           c.margined.show();
           c.cover.hide();
       },
       true},
      {[](Covers& c) { c.margined.move(180, 150); }, false}}},
    {"TheSubjectRaisedThenTheCover",
     {{[](Covers& c) { c.subject.raise(); }, false}, {[](Covers& c) { c.cover.raise(); }, true}}},
    {"TheSubjectClosedAndAskedForAgain",
     {{[](Covers& c) {
           c.subject.hide();
           c.subject.show();
           c.subject.raise();
           c.subject.activateWindow();
           ASSERT_TRUE(waitUntil([&] { return c.subject.isActiveWindow(); }, 15000))
               << "it takes the focus, covered as it was";
       },
       false}}},
};

xcb_connection_t* qtConnection()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

/// The window's parent and depth as the server has them.
std::pair<xcb_window_t, int> parentAndDepth(const QWidget& window)
{
    xcb_connection_t* c = qtConnection();
    const auto id = xcb_window_t(window.winId());
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, id), nullptr);
    xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr);
    const std::pair<xcb_window_t, int> answer{tree ? tree->parent : XCB_NONE, geometry ? geometry->depth : 0};
    std::free(tree);
    std::free(geometry);
    return answer;
}

class X11ComposedDesktop : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server (run by the integration test under xvfb-run)";
        const QString program = qEnvironmentVariable("VELM_XCOMPMGR");
        if (program.isEmpty())
            GTEST_SKIP() << "xcompmgr is not installed (scripts/install-deps)";
        compositor.start(program, {});
        ASSERT_TRUE(compositor.waitForStarted());
        ASSERT_TRUE(waitUntil([] { return CompositorStatus::shared().isComposited(); }, 10000));
    }
    void TearDown() override
    {
        if (compositor.state() != QProcess::NotRunning) {
            compositor.terminate();
            compositor.waitForFinished(5000);
        }
    }
    QProcess compositor;
};

class X11ComposedCoverage : public X11ComposedDesktop, public ::testing::WithParamInterface<ComposedCase> {};

} // namespace

TEST_P(X11ComposedCoverage, AWindowCountsAsCoveredOnlyWhileOpaqueWindowsCoverAllOfIt)
{
    const auto subject = windowAt(QRect(200, 200, 400, 300));
    auto* glow = new AuroraView(subject.get(), AuroraView::Backend::processor, AuroraMask::border);
    glow->setBorderShape(12, 20);
    glow->setGeometry(0, 0, 400, 300);
    subject->show();
    ASSERT_TRUE(waitUntil([&] { return exposed(*subject) && glow->isRunning(); }, 15000));
    ASSERT_TRUE(drawsOn(*glow));
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(qtConnection())).data->root;
    ASSERT_TRUE(waitUntil([&] { return parentAndDepth(*subject).first != root; }, 15000))
        << "openbox frames the subject";

    const auto cover = windowAt(QRect(150, 150, 500, 400));
    cover->setWindowFlag(Qt::FramelessWindowHint);
    const auto second = windowAt(QRect(400, 150, 250, 400));
    second->setWindowFlag(Qt::FramelessWindowHint);
    auto translucent = windowAt(QRect(150, 150, 500, 400));
    translucent->setWindowFlag(Qt::FramelessWindowHint);
    translucent->setAttribute(Qt::WA_TranslucentBackground);
    translucent->setAutoFillBackground(false);
    const auto glass = [](const QRect& frame, int margin) {
        auto window = windowAt(frame);
        window->setWindowFlag(Qt::FramelessWindowHint);
        window->setAutoFillBackground(false);
        GlassWindowShape::Style style;
        QWidget* drawn = window.get();
        style.shape = [drawn, margin] {
            return GlassWindowShape::roundedRect(QRectF(drawn->rect()).adjusted(margin, margin, -margin, -margin), 12);
        };
        style.compositedBacking = 1;
        style.hidesWhatLiesBehind = true;
        new GlassWindowShape(*window, style);
        return window;
    };
    const auto hiding = glass(QRect(150, 150, 500, 400), 0);
    const auto margined = glass(QRect(150, 150, 520, 420), 40);
    cover->show();
    // Once openbox has made it the active window, it restacks it no more of its own.
    ASSERT_TRUE(waitUntil([&] { return exposed(*cover) && cover->isActiveWindow(); }, 15000));
    ASSERT_TRUE(
        waitUntil([&] { return WindowCoverage::shared().isFullyCovered(*subject) && !glow->isRunning(); }, 15000))
        << "wholly under an opaque window, though the compositor reports it unobscured";
    EXPECT_FALSE(OnScreenWatch::isOnScreen(*glow));

    Covers covers{*subject, *cover, *second, *translucent, *hiding, *margined, nullptr};
    int step = 0;
    for (const Step& each : GetParam().steps) {
        SCOPED_TRACE(testing::Message() << "step " << ++step);
        each.change(covers);
        // Qt sends a restacking request with the next one; the test waits without any.
        xcb_flush(qtConnection());
        for (QWidget* argb : {translucent.get(), hiding.get(), margined.get()}) {
            if (argb->isVisible()) {
                ASSERT_TRUE(waitUntil([&] { return exposed(*argb); }, 15000));
                EXPECT_EQ(parentAndDepth(*argb).second, 32) << "an ARGB window";
            }
        }
        const bool covered = each.coveredAfter;
        ASSERT_TRUE(waitUntil(
            [&] {
                return WindowCoverage::shared().isFullyCovered(*subject) == covered && glow->isRunning() != covered;
            },
            15000))
            << (covered ? "covered again" : "seen again");
        if (!covered) {
            ASSERT_TRUE(drawsOn(*glow));
        }
        EXPECT_EQ(OnScreenWatch::isOnScreen(*glow), !covered);
    }
}

INSTANTIATE_TEST_SUITE_P(X11Composed, X11ComposedCoverage, ::testing::ValuesIn(kComposedCases),
                         [](const ::testing::TestParamInfo<ComposedCase>& info) { return info.param.name; });

TEST_F(X11ComposedDesktop, AGlowUnderAnotherWindowStopsThoughItsWindowIsOnlyPartlyCovered)
{
    // The meetings list's card under the meeting window, the rest of the list in sight.
    const auto window = windowAt(QRect(200, 200, 640, 480));
    auto* glow = new AuroraView(window.get(), AuroraView::Backend::processor, AuroraMask::border);
    glow->setBorderShape(12, 20);
    glow->setGeometry(20, 20, 240, 90);
    auto* witness = new AuroraView(window.get(), AuroraView::Backend::processor, AuroraMask::border);
    witness->setBorderShape(12, 20);
    witness->setGeometry(380, 360, 240, 90);
    window->show();
    ASSERT_TRUE(waitUntil([&] { return exposed(*window) && glow->isRunning() && witness->isRunning(); }, 15000));
    const auto cover = windowAt(QRect(150, 150, 400, 250));
    cover->setWindowFlag(Qt::FramelessWindowHint);
    cover->show();
    ASSERT_TRUE(waitUntil([&] { return exposed(*cover) && cover->isActiveWindow(); }, 15000));
    ASSERT_TRUE(waitUntil([&] { return !glow->isRunning(); }, 15000)) << "a covered glow stops";
    EXPECT_FALSE(WindowCoverage::shared().isFullyCovered(*window));
    ASSERT_TRUE(drawsOn(*witness)) << "the window's uncovered glow draws on";

    cover->move(700, 150);
    xcb_flush(qtConnection()); // as in the table's steps
    ASSERT_TRUE(waitUntil([&] { return glow->isRunning(); }, 15000));
    ASSERT_TRUE(drawsOn(*glow));
}
