// The paper drag's costs: one simulation step, the frames a 3 s drag draws
// and drops at 60 frames a second, and the programs' warm-up compile.
// Run by hand under Xvfb with Mesa's software OpenGL:
//   xvfb-run -a env QT_QPA_PLATFORM=xcb velm_paper_drag_bench
#include "meeting/share/MeetingNoteExport.h"
#include "support/BenchFigure.h"
#include "ui/meeting/paper/MeetingNotePendingFile.h"
#include "ui/meeting/paper/PaperGhostGeometry.h"
#include "ui/meeting/paper/PaperSheet.h"
#include "ui/meeting/paper/PaperUniforms.h"
#include "ui/opengl/module/PaperRenderer.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>

using namespace velm;

namespace {

// A hand that circles at about 1,500 points per second.
QVector2D handAt(double t)
{
    return QVector2D(float(240 * std::cos(t * 6)), float(240 * std::sin(t * 6)));
}

double stepCostMs()
{
    PaperSheet sheet(25, 33, {200, 120}, {0.5f, 0.8f});
    constexpr int kSteps = 20000;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < kSteps; ++i) {
        const double t = i / 120.0;
        sheet.moveHand(handAt(t), t);
        sheet.step(1 / 120.f);
    }
    const double ms = double(timer.nsecsElapsed()) / 1e6 / kSteps;
    // Keep the result alive.
    if (!std::isfinite(sheet.tilt))
        std::printf("diverged\n");
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    bench::printBenchLine("paper-step", stepCostMs(), "ms", "<", 0.2);
    {
        // The drag data of a 100,000-word note.
        QTemporaryDir root;
        MeetingNoteExport note;
        note.title = QStringLiteral("Long meeting");
        QString body;
        for (int i = 0; i < 100000; ++i)
            body += (i % 12 == 11) ? QStringLiteral("word\n") : QStringLiteral("word ");
        note.markdown = body;
        // The main thread only hands the write to a worker; the file is
        // ready when the target asks for it at the drop.
        QElapsedTimer timer;
        timer.start();
        MeetingNotePendingFile data([note, path = root.path()] { return note.writeTemporaryFile(path); });
        const double startMs = double(timer.nsecsElapsed()) / 1e6;
        const bool written = !data.path().isEmpty();
        const double writtenMs = double(timer.nsecsElapsed()) / 1e6;
        bench::printBenchLine("note-drag-data-100k-words", startMs, "ms", "<", 16.7);
        if (written)
            bench::printBenchLine("note-file-100k-words-written", writtenMs, "ms", nullptr, 0);
    }

    const double warmUp = PaperRenderer::warmUp();
    if (warmUp < 0) {
        std::printf("no OpenGL: frame figures left out\n");
        return 0;
    }
    bench::printBenchLine("paper-warm-up-compile", warmUp * 1000, "ms", nullptr, 0);

    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext context;
    if (QOpenGLContext* global = QOpenGLContext::globalShareContext())
        context.setShareContext(global);
    if (!context.create() || !context.makeCurrent(&surface)) {
        std::printf("no OpenGL context: frame figures left out\n");
        return 0;
    }
    {
        // The ghost's window for a 200 x 120 card.
        const int side = int(PaperGhostGeometry::side(PaperGhostGeometry::margin(200, 120)));
        QOpenGLFramebufferObject target(side, side);
        auto renderer = PaperRenderer::create();
        QImage card(200, 120, QImage::Format_ARGB32_Premultiplied);
        card.fill(QColor(250, 248, 240));
        if (!renderer || !renderer->loadPaper(card)) {
            std::printf("the renderer did not start\n");
            return 1;
        }
        PaperSheet sheet(25, 33, {200, 120}, {0.5f, 0.8f});
        PaperFrameLook look;
        look.pixelWidth = look.pixelHeight = float(side);
        look.originX = look.originY = side / 2.f;
        look.shadowBlur = 12;
        look.shadowOffset = 5;
        look.shadowOpacity = 0.14f;

        // A frame that misses its refresh drops the refreshes it overran;
        // nothing queues, so lag cannot build up.
        constexpr double kRefresh = 1.0 / 60;
        constexpr double kSeconds = 3;
        int drawn = 0, dropped = 0;
        double worstMs = 0;
        QElapsedTimer clock;
        clock.start();
        double lastTick = 0;
        double nextSlot = 0;
        while (true) {
            double now = double(clock.nsecsElapsed()) / 1e9;
            if (now >= kSeconds)
                break;
            if (now < nextSlot)
                continue; // waiting for the next refresh
            const long missed = long(std::floor((now - nextSlot) / kRefresh));
            dropped += int(missed);
            nextSlot += (missed + 1) * kRefresh;
            const double frameStart = now;
            sheet.moveHand(handAt(now), now);
            sheet.step(float(std::clamp(now - lastTick, 0.0, 1.0 / 30)));
            lastTick = now;
            renderer->draw(sheet, look, target.handle(), side, side);
            context.functions()->glFinish();
            ++drawn;
            now = double(clock.nsecsElapsed()) / 1e9;
            worstMs = std::max(worstMs, (now - frameStart) * 1000);
        }
        bench::printBenchLine("paper-frames-drawn-3s", drawn, "frames", nullptr, 0);
        // At 60 frames a second: at most one refresh in twenty goes without its frame.
        bench::printBenchLine("paper-frames-dropped-3s", dropped, "frames", "<=", kSeconds / kRefresh / 20);
        bench::printBenchLine("paper-worst-frame", worstMs, "ms", nullptr, 0);
    }
    context.doneCurrent();
    return 0;
}
