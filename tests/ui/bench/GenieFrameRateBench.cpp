// Prints the frames per second of a 1200×800 window's genie warp. Needs an X
// server with OpenGL; run by hand, for Mesa's software renderer as CI has it:
// LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a -s "-screen 0 1920x1200x24" build/tests/ui/velm_genie_frame_rate_bench
#include "ui/motion/GenieOverlay.h"

#include "motion/GenieTestPicture.h"
#include "support/EventLoop.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QOpenGLWindow>

#include <cstdio>
#include "../../support/BenchFigure.h"

using namespace velm;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        std::fprintf(stderr, "needs an X server (QT_QPA_PLATFORM=xcb)\n");
        return 1;
    }
    test::FixedClock clock;
    GenieOverlay::Options options{QRect(100, 50, 1200, 800), QRectF(660, 1000, 80, 28)};
    auto overlay = GenieOverlay::create(options);
    if (!overlay || !overlay->renderer().loadTexture(test::testPicture(QSize(1200, 800)))) {
        std::fprintf(stderr, "no OpenGL\n");
        return 1;
    }
    overlay->attach();
    overlay->renderer().setOpacity(1);
    overlay->renderer().setStartTime(clock.now);
    if (!test::waitUntil([&] { return overlay->panel()->isExposed(); }, 3000)) {
        std::fprintf(stderr, "the overlay was never shown\n");
        return 1;
    }
    auto* view = qobject_cast<QOpenGLWindow*>(overlay->renderer().window());
    int swapped = 0;
    QObject::connect(view, &QOpenGLWindow::frameSwapped, [&] { ++swapped; });
    const int frames = 60;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < frames; ++i) {
        clock.now += 0.5 / frames;
        overlay->renderer().drawNow();
        if (!test::waitUntil([&] { return swapped > i; }, 2000)) {
            std::fprintf(stderr, "frame %d was never swapped\n", i);
            return 1;
        }
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    std::printf("genie 1200x800 on %s: %.1f frames per second\n", qPrintable(QGuiApplication::platformName()),
                frames / seconds);
    velm::bench::benchFigure("genie-1200x800", frames / seconds, "fps");
    return 0;
}
