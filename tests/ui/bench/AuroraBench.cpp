// Hand-run figures of the meeting window's processing glow (not a test):
// frames a second and the process's processor share while it runs over a
// 732 × 640 window, with OpenGL at half and at full scale and on the
// processor, and the processor renderer's cost per frame on one core. The
// OpenGL figures need an X server; for Mesa's software renderer on two cores:
//   LIBGL_ALWAYS_SOFTWARE=1 LP_NUM_THREADS=2 QT_QPA_PLATFORM=xcb
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/tests/ui/velm_aurora_bench
#include "ui/aurora/AuroraCpuRenderer.h"
#include "ui/aurora/AuroraGlSupport.h"
#include "ui/aurora/AuroraModel.h"
#include "ui/aurora/AuroraProcessing.h"

#include "support/BenchFigure.h"
#include "support/EventLoop.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThreadPool>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

using namespace velm;

namespace {

double processSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

/// Runs `glow` in a 732 × 640 window for a few seconds; prints its rate and
/// the process's share of one core.
void runningGlow(const char* name, AuroraView& glow, QWidget& window)
{
    window.show();
    if (!test::waitUntil([&] { return glow.framesDrawn() > 10; }, 20000)) {
        std::printf("%s: no frames\n", name);
        return;
    }
    const int startFrames = glow.framesDrawn();
    const double startCpu = processSeconds();
    QElapsedTimer wall;
    wall.start();
    test::spinFor(4000);
    const double seconds = wall.nsecsElapsed() / 1e9;
    const double perSecond = (glow.framesDrawn() - startFrames) / seconds;
    const double share = 100 * (processSeconds() - startCpu) / seconds;
    const AuroraFramePacing::Figures pacing = glow.pacing();
    std::printf("%s (%s, picture %dx%d, asked %.0f fps): %.1f frames a second, %.0f%% of one core, %d late, "
                "worst gap %.1f ms\n",
                name, glow.usesOpenGl() ? "OpenGL" : "processor", glow.renderPixels().width(),
                glow.renderPixels().height(), glow.frameRateLimit(), perSecond, share, pacing.late,
                pacing.worstGap * 1000);
    const std::string base = std::string("processing-glow-") + name;
    if (glow.usesOpenGl() && glow.renderScale() == AuroraProcessing::kRenderScale)
        bench::benchAtLeast((base + "-frames-per-second").c_str(), perSecond, "fps", 30);
    else
        bench::benchFigure((base + "-frames-per-second").c_str(), perSecond, "fps");
    bench::benchFigure((base + "-cpu-share").c_str(), share, "%");
    window.hide();
}

void openGlGlows()
{
    if (!AuroraGlSupport::shared().available) {
        std::printf("OpenGL glow: no OpenGL here\n");
        return;
    }
    // Measured on the software renderer too (the views would take the processor there).
    AuroraGlSupport::setSoftwareAllowed(true);
    for (const qreal scale : {AuroraProcessing::kRenderScale, 1.0}) {
        QWidget window;
        window.resize(732, 640);
        AuroraProcessing glow(&window);
        glow.setRenderScale(scale);
        glow.setUnderlay(QColor(28, 28, 32));
        glow.setGeometry(window.rect());
        runningGlow(scale < 1 ? "opengl-half-scale" : "opengl-full-scale", glow, window);
    }
    AuroraGlSupport::setSoftwareAllowed(false);
}

void processorGlow()
{
    QWidget window;
    window.resize(732, 640);
    AuroraProcessing glow(&window, AuroraView::Backend::processor);
    glow.setGeometry(window.rect());
    runningGlow("processor-half-scale", glow, window);
    // What each frame costs the main thread: scaling the picture up.
    QImage target(window.size(), QImage::Format_ARGB32_Premultiplied);
    std::vector<double> ms;
    for (int i = 0; i < 60; ++i) {
        target.fill(Qt::transparent);
        QElapsedTimer timer;
        timer.start();
        glow.render(&target);
        ms.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::printf("processor glow paint on the main thread: median %.2f ms per frame\n", median(ms));
    bench::benchFigure("processing-glow-processor-main-thread-paint", median(ms), "ms");
}

void processorFrames()
{
    QThreadPool alone;
    alone.setMaxThreadCount(1);
    const struct {
        const char* name;
        AuroraMask mask;
        QSize pixels;
        AuroraConfig config;
    } cases[] = {
        {"processing-glow-processor-frame-one-core", AuroraMask::bottomEdge, QSize(366, 320),
         AuroraProcessing::auroraConfig(false)},
        {"card-border-processor-frame-one-core", AuroraMask::border, QSize(720, 192),
         [] {
             AuroraConfig c = AuroraProcessing::auroraConfig(false);
             c.pillCorner = 28.0f / 192;
             c.edgeReach = 24.0f / 192;
             return c;
         }()},
        // The meeting list's live card as it records: its own look, 17
        // points of corner and a quarter of its 84 points of light.
        {"meeting-card-border-processor-frame-one-core", AuroraMask::border, QSize(700, 84),
         [] {
             AuroraConfig c;
             c.scale = 0.68f;
             c.speed = 1.0f;
             c.warp = 1.35f;
             c.edge0 = 1.0f;
             c.edge1 = 0.81f;
             c.baseLum = 0.026f;
             c.glowLum = 0.893f;
             c.octaves = 3;
             c.alpha = 0.85f;
             c.colorScale = 1.9f;
             c.pillCorner = 17.0f / 84;
             c.edgeReach = 21.5f / 84;
             return c;
         }()},
    };
    for (const auto& c : cases) {
        AuroraModel model(0);
        model.apply(c.config, true, 0);
        std::vector<double> ms;
        for (int frame = 1; frame <= 90; ++frame) {
            const AuroraUniforms u = model.advance(frame / 30.0, float(c.pixels.width()), float(c.pixels.height()));
            QElapsedTimer timer;
            timer.start();
            const QImage image = AuroraCpuRenderer::render(u, c.pixels, &alone, c.mask);
            ms.push_back(timer.nsecsElapsed() / 1e6);
        }
        std::printf("%s %dx%d: median %.2f ms per frame\n", c.name, c.pixels.width(), c.pixels.height(), median(ms));
        bench::benchBelow(c.name, median(ms), "ms", 8);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    std::printf("platform %s\n", qPrintable(QGuiApplication::platformName()));
    processorFrames();
    openGlGlows();
    processorGlow();
    return 0;
}
