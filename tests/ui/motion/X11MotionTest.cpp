// Tests on a real X server (Xvfb) with Mesa's software OpenGL (where the
// genie draws with the raster painter unless told to use OpenGL); CTest runs
// them through xvfb-run. Elsewhere they skip.
#include "platform/linux/X11WindowCompositing.h"
#include "ui/motion/GenieGlRenderer.h"
#include "ui/motion/GenieOverlay.h"
#include "ui/motion/GenieTransition.h"
#include "ui/motion/MotionClock.h"
#include "ui/motion/SpringMotionPanel.h"

#include "GenieTestPicture.h"
#include "support/EventLoop.h"

#include <QDir>
#include <QGuiApplication>
#include <QRectF>
#include <QWindow>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>

using namespace velm;
using velm::test::FixedClock;
using velm::test::testPicture;
using velm::test::waitUntil;

namespace {

// True only with Qt's X11 plugin; under any other platform the tests below skip.
bool onX11()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

// Has to stand directly in the test body, since the return inside GTEST_SKIP leaves only the
// function it is written in.
#define REQUIRE_X11()                                                                                                  \
    if (!onX11())                                                                                                      \
    GTEST_SKIP() << "needs an X server (run by the integration test under xvfb-run)"

// VELM_UI_TEST_DATA has to be a string literal defined by the build, because it is joined to the
// next literal at compile time.
QString referencePath(const char* name)
{
    return QStringLiteral(VELM_UI_TEST_DATA "/motion/data/") + QLatin1String(name);
}

/// Mean absolute channel difference and the share of pixels off by more than 24.
std::pair<double, double> difference(const QImage& a, const QImage& b)
{
    // One common layout of four bytes a pixel makes the channels comparable by index. The bounds
    // come from the first image, so both must have the same size.
    const QImage x = a.convertToFormat(QImage::Format_RGBA8888);
    const QImage y = b.convertToFormat(QImage::Format_RGBA8888);
    double sum = 0;
    long off = 0;
    for (int row = 0; row < x.height(); ++row) {
        const uchar* p = x.constScanLine(row);
        const uchar* q = y.constScanLine(row);
        for (int col = 0; col < x.width(); ++col) {
            int worst = 0;
            for (int c = 0; c < 4; ++c) {
                const int d = std::abs(int(p[col * 4 + c]) - int(q[col * 4 + c]));
                sum += d;
                worst = std::max(worst, d);
            }
            off += worst > 24;
        }
    }
    // Divides by all pixels, empty ones included, so a small shape in a large frame weighs little.
    // In a 10 × 10 image with one channel of one pixel off by 100, the mean is 100 / 400 = 0.25
    // and the share 0.01.
    const double pixels = double(x.width()) * x.height();
    return {sum / (pixels * 4), off / pixels};
}

} // namespace

TEST(X11SpringMotion, PanelReachesItsTargetOnScreen)
{
    REQUIRE_X11();
    SpringMotionPanel panel;
    panel.setConfiguration(springs::kPanelSpring);
    panel.setGeometry(100, 100, 160, 60);
    panel.show();
    // windowHandle() is null until the native window exists, so it is tested before it is used.
    ASSERT_TRUE(waitUntil([&] { return panel.windowHandle() && panel.windowHandle()->isExposed(); }, 3000));
    panel.moveCenter({700, 500});
    ASSERT_TRUE(waitUntil([&] { return !panel.mover().isMoving(); }, 5000));
    const QPointF centre = QRectF(panel.geometry()).center();
    // The panel is 160 × 60, so its top left corner should come to rest near (620, 470). The
    // tolerance leaves room for whole-pixel geometry and for the spring stopping close to its
    // target.
    EXPECT_NEAR(centre.x(), 700, 1.5);
    EXPECT_NEAR(centre.y(), 500, 1.5);
}

TEST(X11Genie, OpenGlIsAvailableOnMesa)
{
    REQUIRE_X11();
    const GenieGlSupport& support = GenieGlSupport::shared();
    EXPECT_TRUE(support.available);
    EXPECT_GE(support.maxTextureSize, 2048);
}

TEST(X11Genie, MidwayFrameMatchesTheReference)
{
    REQUIRE_X11();
    FixedClock clock;
    GenieOverlay::Options options{QRect(300, 100, 400, 300), QRectF(620, 560, 80, 28)};
    options.duration = 0.5;
    // The factory may fail to make a renderer; the overlay is then expected to be null, which the
    // next line reports as missing OpenGL.
    auto overlay = GenieOverlay::create(options, [](GenieRenderInputs in) { return GenieGlRenderer::create(in); });
    ASSERT_TRUE(overlay) << "no OpenGL";
    ASSERT_TRUE(overlay->renderer().loadTexture(testPicture(QSize(400, 300))));
    overlay->attach();
    ASSERT_TRUE(waitUntil([&] { return overlay->panel()->isExposed(); }, 3000));
    // Half the duration in: eased progress 0.5.
    overlay->renderer().setStartTime(clock.now - 0.25);
    // The base type is enough for loading and timing; the concrete one is needed to ask for the
    // context and to take a frame.
    auto* renderer = dynamic_cast<GenieGlRenderer*>(&overlay->renderer());
    ASSERT_TRUE(renderer);
    renderer->setOpacity(1);
    // renderFrame needs the OpenGL context, which may not exist yet when the panel is exposed.
    ASSERT_TRUE(waitUntil([&] { return renderer->hasContext(); }, 3000));
    const QImage frame = renderer->renderFrame();
    // The frame is in device pixels, hence the panel's logical size times its pixel ratio.
    ASSERT_EQ(frame.size(), overlay->panel()->size() * overlay->panel()->devicePixelRatio());

    // Plain facts first: the far corner region is empty, the shape's middle is drawn.
    EXPECT_EQ(qAlpha(frame.pixel(2, 2)), 0);
    const QRectF shape = overlay->maskPath().boundingRect();
    EXPECT_EQ(qAlpha(frame.pixel(shape.center().toPoint())), 255);

    const QString reference = referencePath("genie-collapse-midway.png");
    const QString actualPath = QDir::current().absoluteFilePath("genie-collapse-midway.actual.png");
    // Saved before the reference is loaded, so that a run without a reference still leaves its
    // frame behind.
    frame.save(actualPath);
    const QImage expected(reference);
    ASSERT_FALSE(expected.isNull()) << "no reference image; this run's frame is in " << actualPath.toStdString();
    // difference() needs equal sizes, so a mismatch has to stop the test here.
    ASSERT_EQ(expected.size(), frame.size());
    const auto [mean, share] = difference(frame, expected);
    // Looser than an exact match, so small differences in rasterising pass, but a shape that has
    // moved puts more than 1 % of the pixels off.
    EXPECT_LT(mean, 1.5) << actualPath.toStdString();
    EXPECT_LT(share, 0.01) << actualPath.toStdString();
}

TEST(X11Genie, CollapseAndExpandOnScreen)
{
    REQUIRE_X11();
    QWidget window;
    window.setGeometry(200, 200, 500, 320);
    window.setStyleSheet("background: #e0e4ea");
    window.show();
    ASSERT_TRUE(waitUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }, 3000));

    bool collapsed = false;
    GenieCollapseOptions collapse;
    collapse.landingRect = QRectF(420, 900, 80, 28);
    collapse.duration = 0.3;
    // Captures a local by reference, so the test must not return normally before the completion
    // has run; the wait below sees to that.
    collapse.completion = [&] { collapsed = true; };
    ASSERT_TRUE(GenieTransition::collapse(&window, collapse));
    ASSERT_TRUE(waitUntil([&] { return collapsed; }, 5000));
    EXPECT_FALSE(window.isVisible());

    bool expanded = false;
    GenieExpandOptions expand;
    // The window grows back out of the rectangle it collapsed into.
    expand.launchRect = collapse.landingRect;
    expand.duration = 0.3;
    expand.completion = [&] { expanded = true; };
    ASSERT_TRUE(GenieTransition::expand(&window, expand));
    ASSERT_TRUE(waitUntil([&] { return expanded; }, 5000));
    EXPECT_TRUE(window.isVisible());
    // Whatever the transition does to the window's opacity meanwhile, it must end at full opacity.
    EXPECT_EQ(window.windowOpacity(), 1.0);
}

TEST(X11Compositing, BareXvfbHasNoCompositor)
{
    REQUIRE_X11();
    // xvfb-run starts no window manager, let alone a compositing one.
    EXPECT_FALSE(X11WindowCompositing().isComposited());

    // A compositing manager announces itself by owning the selection.
    QWidget manager;
    // winId() creates the native window without showing it; a selection needs a window as its
    // owner.
    manager.winId();
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11->connection();
    // 13 is the length of the atom's name, and the 0 before it lets the server create the atom if
    // it does not exist. The final S0 stands for screen 0. The reply is allocated with malloc and
    // belongs to the caller, who frees it at the end.
    auto* atom = xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, 13, "_NET_WM_CM_S0"), nullptr);
    ASSERT_TRUE(atom);
    xcb_set_selection_owner(connection, xcb_window_t(manager.winId()), atom->atom, XCB_CURRENT_TIME);
    // xcb only queues requests; the flush sends this one before the check that depends on it.
    xcb_flush(connection);
    EXPECT_TRUE(X11WindowCompositing().isComposited());

    // Give the selection back before the window goes, so that the tests run
    // after this one see the bare server again.
    xcb_set_selection_owner(connection, XCB_NONE, atom->atom, XCB_CURRENT_TIME);
    xcb_flush(connection);
    std::free(atom);
    EXPECT_FALSE(X11WindowCompositing().isComposited());
}
