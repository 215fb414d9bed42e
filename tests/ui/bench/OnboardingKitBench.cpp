// Hand-run timings of the onboarding kit against its budgets (not a test):
// the aurora edge glow at 480 × 600 on OpenGL and on the processor, a hidden
// window's cost, eight keycap auroras, and the wordmark's paint. OpenGL
// figures need an X server; for Mesa's software renderer on two cores:
//   LIBGL_ALWAYS_SOFTWARE=1 LP_NUM_THREADS=2 QT_QPA_PLATFORM=xcb
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/tests/ui/velm_onboarding_kit_bench
#include "ui/aurora/AuroraCpuRenderer.h"
#include "ui/aurora/AuroraGlSupport.h"
#include "ui/aurora/AuroraModel.h"
#include "ui/aurora/AuroraView.h"
#include "ui/onboarding/kit/AuroraEdgeGlow.h"
#include "ui/onboarding/kit/OnboardingKnobs.h"
#include "ui/onboarding/kit/VelmorandineWordmark.h"
#include "ui/opengl/module/AuroraGlProgram.h"

#include "support/EventLoop.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QPainter>
#include <QThreadPool>

#include "../../support/BenchFigure.h"
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace velm;

namespace {

// Takes a copy, so the caller's list keeps its order. For an even count it returns the upper of
// the two middle values: with 90 frames, the 46th smallest. The list must not be empty.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Gives the edge glow's uniforms at `seconds`, which is the caller's frame number over 60 and not
// wall time, so each series sees the same moments however fast the machine is. One model serves
// all callers: the first call configures it, and `knobs` is ignored after that.
AuroraUniforms edgeGlowFrame(const OnboardingKnobs& knobs, double seconds, float width, float height)
{
    static AuroraModel model(0);
    static bool configured = false;
    if (!configured) {
        model.apply(AuroraView::withAppearancePalette(AuroraEdgeGlow::makeConfig(knobs, true, false, false), true),
                    true, 0);
        configured = true;
    }
    return model.advance(seconds, width, height);
}

void processorEdgeGlow(const OnboardingKnobs& knobs)
{
    const QSize view(480, 600);
    // The uniforms and the rendered image must both use this size, which is why it is worked out
    // once and passed to both.
    const QSize pixels = AuroraCpuRenderer::imageSize(view);
    // One thread first, then as many as the global pool allows. On a machine with a single thread
    // both rounds measure the same thing.
    for (int threads : {1, QThreadPool::globalInstance()->maxThreadCount()}) {
        // A pool of its own, so that limiting its threads leaves the global pool as it was.
        QThreadPool pool;
        pool.setMaxThreadCount(threads);
        std::vector<double> ms;
        for (int frame = 0; frame < 90; ++frame) {
            // Advanced before the timer starts, so the figure holds the rendering alone.
            const AuroraUniforms u = edgeGlowFrame(knobs, frame / 60.0, float(pixels.width()), float(pixels.height()));
            QElapsedTimer timer;
            timer.start();
            const QImage image = AuroraCpuRenderer::render(u, pixels, &pool);
            ms.push_back(timer.nsecsElapsed() / 1e6);
        }
        std::printf("processor edge glow 480x600 (image %dx%d), %d thread(s): median %.2f ms per frame\n",
                    pixels.width(), pixels.height(), threads, median(ms));
        // The thread count is part of the figure's name, so the second name differs between
        // machines with different pool sizes.
        velm::bench::benchFigure(("processor edge glow " + std::to_string(threads) + " threads").c_str(), median(ms),
                                 "ms");
    }
}

void keycapAuroras(const OnboardingKnobs& knobs)
{
    // Eight keycaps of 56 points at two pixels per point, drawn on the processor.
    const QSize pixels = AuroraCpuRenderer::imageSize(QSize(112, 112));
    std::vector<double> ms;
    for (int frame = 0; frame < 90; ++frame) {
        QElapsedTimer timer;
        timer.start();
        // One timer spans all eight keys, so the figure is the whole row's cost: advancing the
        // model, rendering, allocating the target and drawing the image stretched to 112 × 112.
        // Divide by eight for one key.
        for (int key = 0; key < 8; ++key) {
            const AuroraUniforms u = edgeGlowFrame(knobs, frame / 60.0, float(pixels.width()), float(pixels.height()));
            const QImage image = AuroraCpuRenderer::render(u, pixels);
            QImage target(112, 112, QImage::Format_ARGB32_Premultiplied);
            // Declared after `target` and so destroyed before it; a painter must end before the
            // image it draws on goes away.
            QPainter p(&target);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(QRectF(0, 0, 112, 112), image);
        }
        ms.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::printf("eight keycap auroras (56 pt at 2x, processor): median %.2f ms per frame in total\n", median(ms));
    velm::bench::benchFigure("eight-keycap-auroras", median(ms), "ms");
}

void hiddenWindow()
{
    QWidget window;
    window.resize(480, 600);
    // The window owns the view and deletes it.
    auto* view = new AuroraView(&window, AuroraView::Backend::openGlWhereAvailable);
    view->resize(480, 600);
    window.show();
    // Waits for a sixth frame so that start-up is not counted in the rate. The result is not
    // checked: if no frames arrive within 5 s, the counts below are simply low or zero.
    test::waitUntil([&] { return view->framesDrawn() > 5; }, 5000);
    const int shown = view->framesDrawn();
    test::spinFor(1000);
    // The wait was one second, so the difference is already the rate: 70 frames less 10 makes 60 a
    // second.
    const int perSecond = view->framesDrawn() - shown;
    window.hide();
    // Lets a frame already under way finish before the hidden count starts, so it isn't taken for
    // drawing while hidden.
    test::spinFor(100);
    const int hidden = view->framesDrawn();
    test::spinFor(1000);
    std::printf("edge glow window (%s): %d frames in a second shown, %d hidden\n",
                view->usesOpenGl() ? "OpenGL" : "processor", perSecond, view->framesDrawn() - hidden);
    velm::bench::benchFigure("edge-glow-window-frames-per-second", perSecond, "fps");
}

// Times the glow's OpenGL program off screen, so neither a window nor the display's refresh limits
// the rate. If the context or the program can't be made it returns without a figure.
void openGlEdgeGlow(const OnboardingKnobs& knobs)
{
    if (!AuroraGlSupport::shared().available) {
        std::printf("OpenGL edge glow: no OpenGL here\n");
        return;
    }
    QOpenGLContext context;
    QOffscreenSurface surface;
    surface.create();
    if (!context.create() || !context.makeCurrent(&surface))
        return;
    const QSize size(480, 600);
    // A framebuffer object can only be made with a context current, so this has to follow
    // `makeCurrent`. Binding it sends the drawing to a 480 × 600 target instead of the offscreen
    // surface.
    QOpenGLFramebufferObject fbo(size);
    fbo.bind();
    QOpenGLFunctions* gl = context.functions();
    AuroraGlProgram program;
    QString error;
    if (!program.build(&error))
        return;
    std::vector<double> ms;
    for (int frame = 0; frame < 120; ++frame) {
        QElapsedTimer timer;
        timer.start();
        gl->glViewport(0, 0, size.width(), size.height());
        gl->glClearColor(0, 0, 0, 0);
        gl->glClear(GL_COLOR_BUFFER_BIT);
        program.draw(edgeGlowFrame(knobs, frame / 60.0, 480, 600));
        // Waits until the drawing is really done. Without it the timer would mostly measure how
        // fast commands are queued.
        gl->glFinish();
        ms.push_back(timer.nsecsElapsed() / 1e6);
    }
    const double perFrame = median(ms);
    // The rate is just the inverse of the frame time, so 4 ms reads as 250 a second. The
    // renderer's name shows whether a graphics card or software drew it, and can only be asked for
    // while the context is current.
    std::printf("OpenGL edge glow 480x600 (%s): median %.2f ms per frame, %.0f frames per second possible\n",
                reinterpret_cast<const char*>(gl->glGetString(GL_RENDERER)), perFrame, 1000.0 / perFrame);
    velm::bench::benchFigure("opengl-edge-glow-frame", perFrame, "ms");
    fbo.release();
    context.doneCurrent();
}

void wordmark(OnboardingKnobs& knobs)
{
    VelmorandineWordmark mark(knobs, {QStringLiteral("Velmorandine"), 4, 56.0, false, true});
    mark.resize(mark.sizeHint());
    QImage target(mark.size() * 2, QImage::Format_ARGB32_Premultiplied);
    target.setDevicePixelRatio(2);
    QElapsedTimer first;
    // The first paint is timed by itself, so that work done only once shows up there and is not
    // lost in the median of the later ones.
    first.start();
    mark.render(&target);
    const double firstMs = first.nsecsElapsed() / 1e6;
    std::vector<double> ms;
    for (int i = 0; i < 60; ++i) {
        QElapsedTimer timer;
        timer.start();
        mark.render(&target);
        ms.push_back(timer.nsecsElapsed() / 1e6);
    }
    // Mid-wave: every letter lit, the blurred colour layer drawn each paint.
    VelmorandineWordmark lit(knobs, {QStringLiteral("Velmorandine"), 4, 56.0, true, true});
    lit.resize(lit.sizeHint());
    lit.show();
    lit.startGlyphCycles();
    // The entrance's length is in seconds and `spinFor` takes milliseconds: an entrance of 1 s
    // would give 1600 ms. The event loop has to run here for the animation to get under way.
    test::spinFor(int((knobs.entranceDuration() + 0.6) * 1000));
    std::vector<double> litMs;
    // No events are handled between these paints, so timers don't fire and the cost is that of
    // painting alone.
    for (int i = 0; i < 60; ++i) {
        QElapsedTimer timer;
        timer.start();
        lit.render(&target);
        litMs.push_back(timer.nsecsElapsed() / 1e6);
    }
    // These three times are only printed; unlike the other measures here, they are not recorded as
    // figures.
    std::printf("wordmark 56 pt at 2x: first paint %.2f ms, then median %.2f ms; during the wave %.2f ms\n", firstMs,
                median(ms), median(litMs));
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    OnboardingKnobs knobs;
    std::printf("platform %s, %d threads in the pool\n", qPrintable(QGuiApplication::platformName()),
                QThreadPool::globalInstance()->maxThreadCount());
    // Runs first and so configures the model that the OpenGL and keycap measures share.
    processorEdgeGlow(knobs);
    openGlEdgeGlow(knobs);
    hiddenWindow();
    keycapAuroras(knobs);
    wordmark(knobs);
    // Nothing here is held to a budget, so the exit code says only that the run reached its end.
    return 0;
}
