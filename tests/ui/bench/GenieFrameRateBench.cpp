// Prints the frames per second of a 1200×800 window's genie warp, drawn by
// the renderer this platform chooses and by each renderer in turn. Needs an
// X server (OpenGL for the OpenGL row); run by hand, for Mesa's software
// renderer as CI has it:
// LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a -s "-screen 0 1920x1200x24" build/tests/ui/velm_genie_frame_rate_bench
#include "ui/motion/GenieGlRenderer.h"
#include "ui/motion/GenieOverlay.h"
#include "ui/motion/GenieRasterRenderer.h"
#include "ui/motion/GenieRendererChoice.h"

#include "motion/GenieTestPicture.h"
#include "support/EventLoop.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QOpenGLWindow>

#include "../../support/BenchFigure.h"
#include <cstdio>
#include <optional>

using namespace velm;

namespace {

/// Frames per second of one warp drawn through `factory`; none when it cannot draw.
std::optional<double> framesPerSecond(const GenieOverlay::RendererFactory& factory)
{
    test::FixedClock clock;
    GenieOverlay::Options options{QRect(100, 50, 1200, 800), QRectF(660, 1000, 80, 28)};
    auto overlay = GenieOverlay::create(options, factory);
    if (!overlay || !overlay->renderer().loadTexture(test::testPicture(QSize(1200, 800))))
        return std::nullopt;
    overlay->attach();
    overlay->renderer().setOpacity(1);
    overlay->renderer().setStartTime(clock.now);
    if (!test::waitUntil([&] { return overlay->panel()->isExposed(); }, 3000)) {
        std::fprintf(stderr, "the overlay was never shown\n");
        return std::nullopt;
    }
    // A frame is done once on screen: swapped with OpenGL, flushed right
    // after its paint with the raster painter.
    int done = 0;
    if (auto* view = qobject_cast<QOpenGLWindow*>(overlay->renderer().window()))
        QObject::connect(view, &QOpenGLWindow::frameSwapped, [&] { ++done; });
    else
        overlay->renderer().onFrame = [&](double) { ++done; };
    const int frames = 60;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < frames; ++i) {
        clock.now += 0.5 / frames;
        overlay->renderer().drawNow();
        if (!test::waitUntil([&] { return done > i; }, 2000)) {
            std::fprintf(stderr, "frame %d was never shown\n", i);
            return std::nullopt;
        }
    }
    overlay->detach();
    return frames / (timer.nsecsElapsed() / 1e9);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        std::fprintf(stderr, "needs an X server (QT_QPA_PLATFORM=xcb)\n");
        return 1;
    }
    const bool raster = GenieRendererChoice::raster();
    const auto chosen = framesPerSecond({});
    if (!chosen) {
        std::fprintf(stderr, "no genie renderer here\n");
        return 1;
    }
    std::printf("genie 1200x800 on %s, %s: %.1f frames per second\n", qPrintable(QGuiApplication::platformName()),
                raster ? "raster painter" : "OpenGL", *chosen);
    velm::bench::benchFigure("genie-1200x800", *chosen, "fps");

    // Each renderer on its own; the OpenGL one last, as it loads the driver.
    if (const auto fps = framesPerSecond(
            [](GenieRenderInputs in) { return std::make_unique<GenieRasterRenderer>(std::move(in)); })) {
        std::printf("raster painter: %.1f frames per second\n", *fps);
        velm::bench::benchFigure("genie-raster-1200x800", *fps, "fps");
    }
    if (const auto fps = framesPerSecond([](GenieRenderInputs in) { return GenieGlRenderer::create(std::move(in)); })) {
        std::printf("OpenGL: %.1f frames per second\n", *fps);
        velm::bench::benchFigure("genie-opengl-1200x800", *fps, "fps");
    }
    return 0;
}
