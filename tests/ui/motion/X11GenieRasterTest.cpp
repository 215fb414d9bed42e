// The genie drawn by the raster painter against the same frames drawn with
// OpenGL (Mesa's software rasteriser), on a real X server (Xvfb); elsewhere
// they skip.
#include "ui/motion/GenieGlRenderer.h"
#include "ui/motion/GenieOverlay.h"
#include "ui/motion/GenieRasterRenderer.h"
#include "ui/motion/GenieRendererChoice.h"
#include "ui/motion/GenieTransition.h"

#include "GenieTestPicture.h"
#include "support/EventLoop.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace velm;
using velm::test::FixedClock;
using velm::test::testPicture;
using velm::test::waitUntil;

namespace {

// "xcb" is the name of Qt's X11 platform plugin, so other platforms such as offscreen or wayland
// give false.
bool onX11Display()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

// A macro and not a function, because GTEST_SKIP returns from the function it stands in: inside a
// helper it would leave only the helper and the test would go on.
#define REQUIRE_X11_DISPLAY()                                                                                          \
    if (!onX11Display())                                                                                               \
    GTEST_SKIP() << "needs an X server (run by the integration test under xvfb-run)"

// How far two frames are apart: the mean is on the 0 to 255 scale of a channel, the share runs
// from 0 to 1.
struct Difference {
    double mean = 0;  ///< mean absolute channel difference
    double share = 0; ///< share of pixels off by more than 24 in some channel
};

/// Over the pixels that either frame draws, so that a small shape counts as much as a large one.

Difference rasterDifference(const QImage& a, const QImage& b)
{
    // Both frames get the same byte order, four bytes a pixel with alpha last, which the indexing
    // below relies on. The loops take their bounds from the first image, so the two must have the
    // same size; the caller asserts that beforehand.
    const QImage x = a.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    const QImage y = b.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    double sum = 0;
    long off = 0;
    long drawn = 0;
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
            // A pixel counts once however many channels are off: differences of 30, 40, 0 and 0
            // add 70 to the sum but 1 here.
            off += worst > 24;
            // The whole condition is added as 0 or 1, so a pixel drawn in just one of the frames
            // counts too.
            drawn += p[col * 4 + 3] != 0 || q[col * 4 + 3] != 0;
        }
    }
    // Two fully transparent frames have no drawn pixels; the floor of 1 then avoids a division by
    // zero. With 1000 drawn pixels and a sum of 2000, the mean is 2000 / 4000 = 0.5.
    const double pixels = std::max(1.0, double(drawn));
    return {sum / (pixels * 4), off / pixels};
}

/// A picture of its own for the pill end: one flat colour, unlike the window's.
QImage launchPicture()
{
    QImage image(QSize(80, 28), QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(40, 120, 90));
    return image;
}

/// Whether a library whose file name holds `part` is mapped into this process.
bool mapped(const char* part)
{
    // Linux lists the files mapped into a process here, shared libraries included. The search is
    // for plain text anywhere in the list, and a list that can't be opened counts as not mapped.
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    return maps.readAll().contains(part);
}

// One moment of a collapse to draw with both renderers; with launch set, the picture for the pill
// end is loaded as well.
struct FrameCase {
    const char* name;
    QRect window;
    QRectF pill;
    double elapsed; ///< seconds into a 0.5 s collapse
    double opacity;
    bool launch;
};

} // namespace

TEST(X11GenieRaster, FramesMatchTheOpenGlFrames)
{
    REQUIRE_X11_DISPLAY();
    // On an X server a missing OpenGL fails the test and does not skip it, as there would be
    // nothing to compare with.
    ASSERT_TRUE(GenieGlSupport::shared().available) << "no OpenGL to compare with";
    // The window and pill positions vary the direction of the warp, and the elapsed times its
    // progress: 0.25 s of 0.5 s is half the run, 0.35 s is 70 % and 0.42 s is 84 %.
    const FrameCase cases[] = {
        {"start, pill below", QRect(300, 100, 400, 300), QRectF(620, 560, 80, 28), 0, 1, false},
        {"midway, pill below", QRect(300, 100, 400, 300), QRectF(620, 560, 80, 28), 0.25, 1, false},
        {"late, pill above", QRect(300, 400, 400, 300), QRectF(360, 60, 80, 28), 0.35, 1, false},
        {"midway, pill right", QRect(100, 200, 400, 300), QRectF(800, 420, 80, 28), 0.25, 1, false},
        {"midway, pill left", QRect(500, 200, 400, 300), QRectF(60, 260, 80, 28), 0.25, 1, false},
        {"fading with the launch picture", QRect(300, 100, 400, 300), QRectF(620, 560, 80, 28), 0.42, 0.6, true},
    };
    for (const FrameCase& c : cases) {
        SCOPED_TRACE(c.name);
        FixedClock clock;
        GenieOverlay::Options options{c.window, c.pill};
        options.duration = 0.5;
        // Both overlays come from the same options and differ only in the renderer their factory
        // makes, so a difference between the frames comes from the drawing.
        auto gl = GenieOverlay::create(options, [](GenieRenderInputs in) { return GenieGlRenderer::create(in); });
        auto raster = GenieOverlay::create(
            options, [](GenieRenderInputs in) { return std::make_unique<GenieRasterRenderer>(std::move(in)); });
        ASSERT_TRUE(gl && raster);
        for (GenieOverlay* overlay : {gl.get(), raster.get()}) {
            ASSERT_TRUE(overlay->renderer().loadTexture(testPicture(c.window.size())));
            if (c.launch) {
                ASSERT_TRUE(overlay->renderer().loadLaunchTexture(launchPicture()));
            }
            // Setting the start back from the same clock value puts both renderers equally far
            // into the collapse.
            overlay->renderer().setStartTime(clock.now - c.elapsed);
        }
        // Only the OpenGL overlay is attached: its renderer is waited for until the panel is
        // exposed and a context exists, while the raster renderer draws its frame without being on
        // screen.
        gl->attach();
        auto* glRenderer = dynamic_cast<GenieGlRenderer*>(&gl->renderer());
        auto* rasterRenderer = dynamic_cast<GenieRasterRenderer*>(&raster->renderer());
        ASSERT_TRUE(glRenderer && rasterRenderer);
        ASSERT_TRUE(waitUntil([&] { return gl->panel()->isExposed() && glRenderer->hasContext(); }, 3000));
        glRenderer->setOpacity(c.opacity);
        rasterRenderer->setOpacity(c.opacity);
        const QImage expected = glRenderer->renderFrame();
        const QImage frame = rasterRenderer->renderFrame();
        ASSERT_FALSE(expected.isNull());
        // Must hold before rasterDifference, which reads both images with the bounds of one.
        ASSERT_EQ(frame.size(), expected.size());

        // Turns the case name into a file name: "start, pill below" becomes "start-pill-below".
        const QString name = QString::fromLatin1(c.name).replace(QLatin1Char(' '), QLatin1Char('-')).remove(',');
        const QString actualPath = QDir::current().absoluteFilePath("genie-raster-" + name + ".actual.png");
        // Both frames are saved before they are judged, so a failed comparison leaves the two
        // pictures in the working directory.
        frame.save(actualPath);
        expected.save(QDir::current().absoluteFilePath("genie-raster-" + name + ".opengl.png"));
        const Difference d = rasterDifference(frame, expected);
        // On average less than one level of 255 per channel, and fewer than one drawn pixel in a
        // hundred off by more than 24.
        EXPECT_LT(d.mean, 1.0) << actualPath.toStdString();
        EXPECT_LT(d.share, 0.01) << actualPath.toStdString();
        gl->detach();
    }
}

TEST(X11GenieRaster, EmptyOrMissingPictureDrawsNothing)
{
    REQUIRE_X11_DISPLAY();
    FixedClock clock;
    GenieRasterRenderer renderer(GenieRenderInputs{
        genie::makeGenieLayout({300, 100, 400, 300}, {620, 560, 80, 28}, genie::GenieShadow::keyWindow)});
    // There is no overlay or panel here to give the renderer a size, so the test sets it.
    renderer.resize(500, 560);
    // A null image is refused and leaves the renderer without a texture, the state that the rest
    // of the test draws in.
    EXPECT_FALSE(renderer.loadTexture(QImage()));
    EXPECT_FALSE(renderer.hasTexture());
    int frames = 0;
    renderer.onFrame = [&](double) { ++frames; };
    const QImage frame = renderer.renderFrame();
    // The frame is still a real image, only transparent, and onFrame is not called for it.
    ASSERT_FALSE(frame.isNull());
    EXPECT_EQ(frames, 0);
    EXPECT_EQ(frame.pixelColor(250, 280).alpha(), 0);
}

// In a process of its own (a death test re-runs the program for it), so that
// no other test has loaded the driver before.
TEST(X11GenieRaster, SoftwareOpenGlIsNeverLoadedForTheGenie)
{
    REQUIRE_X11_DISPLAY();
    if (!GenieRendererChoice::raster())
        GTEST_SKIP() << "the platform may have a GPU here";
    // This style runs the test program afresh for the child, where the "fast" style only forks and
    // would hand on the libraries already mapped in this process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Each exit code names the step that failed: 2 the window was not exposed, 3 no renderer was
    // available, 4 the collapse did not start or finish, 5 a software OpenGL library was mapped.
    // Only 0 passes. _Exit ends the child without running destructors or exit handlers, so
    // clean-up can't change the code.
    EXPECT_EXIT(
        {
            QWidget window;
            window.setGeometry(200, 200, 500, 320);
            window.show();
            if (!waitUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }, 5000))
                std::_Exit(2);
            // As the meeting window asks before it warps.
            if (!GenieRendererChoice::available())
                std::_Exit(3);
            bool collapsed = false;
            GenieCollapseOptions collapse;
            collapse.landingRect = QRectF(420, 900, 80, 28);
            collapse.duration = 0.2;
            collapse.completion = [&] { collapsed = true; };
            if (!GenieTransition::collapse(&window, collapse) || !waitUntil([&] { return collapsed; }, 5000))
                std::_Exit(4);
            std::_Exit(mapped("libLLVM") || mapped("swrast_dri") || mapped("libgallium") ? 5 : 0);
        },
        testing::ExitedWithCode(0), "");
}

TEST(X11GenieRaster, ShownFrameIsOnScreen)
{
    REQUIRE_X11_DISPLAY();
    FixedClock clock;
    GenieOverlay::Options options{QRect(300, 100, 400, 300), QRectF(620, 560, 80, 28)};
    auto overlay = GenieOverlay::create(
        options, [](GenieRenderInputs in) { return std::make_unique<GenieRasterRenderer>(std::move(in)); });
    ASSERT_TRUE(overlay);
    // One flat colour, so that a single pixel on the screen is enough to recognise the picture.
    QImage picture(QSize(400, 300), QImage::Format_ARGB32_Premultiplied);
    picture.fill(QColor(200, 40, 60));
    ASSERT_TRUE(overlay->renderer().loadTexture(picture));
    // Starting at the clock's present value means no time has elapsed, which keeps the shape at
    // its start.
    overlay->renderer().setStartTime(clock.now);
    int frames = 0;
    overlay->renderer().onFrame = [&](double) { ++frames; };
    overlay->attach();
    overlay->renderer().setOpacity(1);
    // Exposure alone is not enough: at least one frame must have been reported before the screen
    // is read.
    ASSERT_TRUE(waitUntil([&] { return overlay->panel()->isExposed() && frames > 0; }, 3000));
    // The start shape is the window itself: its middle shows the picture.
    const QPoint middle = options.windowFrame.center();
    QScreen* screen = QGuiApplication::primaryScreen();
    // Polled, because a frame that has been drawn may reach the screen a little later. Window 0
    // makes grabWindow read the screen itself, here one pixel. The colour must match exactly,
    // which takes full opacity.
    ASSERT_TRUE(waitUntil(
        [&] {
            const QImage shot = screen->grabWindow(0, middle.x(), middle.y(), 1, 1).toImage();
            return !shot.isNull() && shot.pixelColor(0, 0) == QColor(200, 40, 60);
        },
        3000));
    overlay->detach();
}
