// Costs of the agent reply composer against its budgets: the first paint
// after the window turns to answering an agent (window already built, under
// 50 ms), one streamed dictation update into a 10,000-character draft (under
// 2 ms of main-thread time), and a pasted 4000 x 3000 screenshot attached
// (under 300 ms, its encoding off the main thread). Medians and worsts of
// their runs. Run by hand:
//   QT_QPA_PLATFORM=offscreen build/tests/ui/recording/velm_agent_composer_bench
// Not part of CTest.
#include "../../kit/ManualScheduler.h"
#include "../FakeAgentComposerPort.h"
#include "ui/recording/AgentComposerField.h"
#include "ui/recording/ComposerPasteInterceptor.h"
#include "ui/recording/PastedImageFolder.h"
#include "ui/recording/RecordingView.h"
#include "ui/recording/RecordingViewAgentPendingSend.h"
#include "ui/recording/RecordingViewModel.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QElapsedTimer>
#include <QImage>
#include <QLayout>
#include <QMimeData>
#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include "../../../support/BenchFigure.h"

using namespace velm;

namespace {

// CPU time of the calling thread in milliseconds. Time spent asleep or in other threads is not in
// it, and only the difference between two readings on the same thread means something.
double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// Takes the values by copy, so sorting leaves the caller's list in its order. The list must not be
// empty, since both the middle and the last element are read.
void report(const char* name, std::vector<double> values, double budget)
{
    std::sort(values.begin(), values.end());
    // For an even count this is the upper of the two middle values: of 20 runs, index 10, the
    // eleventh smallest. The verdict rests on it alone; the worst value is only printed.
    const double median = values[values.size() / 2];
    std::printf("%-44s median %7.2f ms  worst %7.2f ms  budget %6.1f ms  %s\n", name, median, values.back(), budget,
                median <= budget ? "ok" : "OVER");
    velm::bench::benchAtMost(name, median, "ms", budget);
}

/// Paints the window into an image, as the screen would.
class PaintCounter : public QObject {
public:
    // Set by the first paint event and not cleared again, so each run needs a counter of its own.
    bool painted = false;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        // False passes the event on to the widget. True would swallow the paint, and the time
        // taken would lack the drawing.
        return false;
    }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    test::ManualScheduler scheduler;

    // First paint of the composer.
    std::vector<double> firstPaint;
    // Model, port and view are new in each run, so each figure is a first paint and not the
    // repaint of a composer that has been on screen.
    for (int run = 0; run < 20; ++run) {
        RecordingViewModel model;
        model.setRecordingState(RecordingState::complete);
        test::FakeAgentComposerPort agent;
        agent.draft = QStringLiteral("Use the second approach");
        RecordingView view(model);
        view.attachAgentComposer(agent, nullptr, nullptr);
        view.show();
        // Lets the window's own showing and painting happen before the clock starts.
        QCoreApplication::processEvents();
        PaintCounter counter;
        // A scroll area paints its content through its viewport, so the filter sits there: a paint
        // elsewhere in the window does not end the run.
        view.agentComposer()->field().viewport()->installEventFilter(&counter);
        QElapsedTimer timer;
        timer.start();
        model.setDisplayRequest(RecordingDisplayRequest::agentPendingSend);
        // The limit keeps a composer that does not paint from hanging the program. Such a run
        // enters the list at about 2,000 ms and shows up as the worst.
        while (!counter.painted && timer.elapsed() < 2000)
            QCoreApplication::processEvents();
        firstPaint.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    report("composer first paint", firstPaint, 50);

    // One streamed update into a long draft.
    {
        RecordingViewModel model;
        model.setRecordingState(RecordingState::recording);
        model.setDisplayRequest(RecordingDisplayRequest::agentPendingSend);
        test::FakeAgentComposerPort agent;
        // Prose in paragraphs, the caret in the middle of it.
        while (agent.draft.size() < 10000)
            agent.draft += agent.draft.size() % 600 < 8 ? QStringLiteral("The parser keeps its state.\n")
                                                        : QStringLiteral("The parser keeps its state. ");
        // Each sentence has 28 characters with its space or line break, so 358 of them make 10,024
        // and the last 24 are cut off.
        agent.draft.truncate(10000);
        RecordingView view(model);
        view.attachAgentComposer(agent, nullptr, nullptr);
        view.show();
        QCoreApplication::processEvents();
        RecordingViewAgentPendingSend& composer = *view.agentComposer();
        // With the caret at 5,000, half of the draft lies behind the place where the dictation
        // goes in.
        composer.field().showText(agent.draft, 5000);
        composer.recordingInitialized(true, {});
        std::vector<double> update;
        QString confirmed;
        // Each update carries the whole confirmed text and not just the new word: it grows from 6
        // characters to 1,490 after 200 words. The string is extended before the clock is read, so
        // building it is not counted.
        for (int word = 0; word < 200; ++word) {
            confirmed += QStringLiteral(" word%1").arg(word);
            const double before = threadCpuMs();
            composer.realtimeText(confirmed, QStringLiteral("next"));
            // Kept inside the measured span so that layout and painting which the update leaves to
            // the event loop count as its cost.
            QCoreApplication::processEvents();
            update.push_back(threadCpuMs() - before);
        }
        report("update into a 10,000-character draft (CPU)", update, 2);
    }

    // A pasted screenshot.
    {
        // Declared first and so destroyed last: the directory is removed after the folder and the
        // interceptor that use it are gone.
        QTemporaryDir runtime;
        auto folder = std::make_shared<PastedImageFolder>(runtime.path(), scheduler);
        QImage screenshot(4000, 3000, QImage::Format_RGB32);
        QPainter painter(&screenshot);
        for (int y = 0; y < 3000; y += 20)
            painter.fillRect(0, y, 4000, 10, QColor::fromHsv((y / 20) % 360, 120, 220));
        painter.end();
        // The same screen full of text, as a terminal or an editor shows:
        // far less of it repeats, so it deflates slower.
        QImage textScreen = screenshot;
        // The copy shares its pixels with the screenshot until this painter opens and detaches it,
        // so the text lands in the copy alone.
        QPainter text(&textScreen);
        QFont font = text.font();
        // Pixels instead of points, so the text does not change size with the screen's resolution.
        font.setPixelSize(13);
        text.setFont(font);
        text.setPen(Qt::black);
        // Lines are 16 pixels apart with the baseline 13 below each line's top. The row number
        // goes into the text, so no two lines are the same.
        for (int y = 0; y < 3000; y += 16)
            text.drawText(5, y + 13, QStringLiteral("ParserState::advance(%1) keeps its state between chunks; "
                                                    "see the notes in the header for the rules ")
                                         .arg(y)
                                         .repeated(4));
        text.end();
        // The images are encoded once, ahead of the timing, so a run is charged for handling the
        // clipboard's bytes and not for producing them.
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        screenshot.save(&buffer, "PNG");
        QByteArray tiff;
        QBuffer tiffBuffer(&tiff);
        tiffBuffer.open(QIODevice::WriteOnly);
        screenshot.save(&tiffBuffer, "TIFF");
        QByteArray textTiff;
        QBuffer textBuffer(&textTiff);
        textBuffer.open(QIODevice::WriteOnly);
        textScreen.save(&textBuffer, "TIFF");
        QWidget field;
        ComposerPasteInterceptor interceptor(field, folder);
        for (const auto& [name, type, data] : {std::tuple{"paste 4000 x 3000 PNG", "image/png", png},
                                               std::tuple{"paste 4000 x 3000 TIFF", "image/tiff", tiff},
                                               std::tuple{"paste 4000 x 3000 TIFF of text", "image/tiff", textTiff}}) {
            std::vector<double> total, mainThread;
            for (int run = 0; run < 5; ++run) {
                // The clipboard takes ownership of the object, so each run needs a new one and
                // must not delete it.
                auto* mime = new QMimeData;
                mime->setData(type, data);
                QGuiApplication::clipboard()->setMimeData(mime);
                bool attached = false;
                // Connected before the paste so that the signal cannot be missed. With the
                // application as context the lambda runs on the main thread, wherever the signal
                // is emitted, and a plain bool is enough.
                QObject::connect(&interceptor, &ComposerPasteInterceptor::attachmentsPasted, &app,
                                 [&attached] { attached = true; });
                QElapsedTimer timer;
                timer.start();
                const double before = threadCpuMs();
                interceptor.paste(*QGuiApplication::clipboard());
                // Read before the wait, so this is the cost of the paste call itself. What the
                // event loop does afterwards counts only towards the total.
                mainThread.push_back(threadCpuMs() - before);
                // The loop must keep running events for a queued signal to arrive. A paste that
                // attaches nothing ends after 10 s and is recorded as about 10,000 ms.
                while (!attached && timer.elapsed() < 10000)
                    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
                total.push_back(double(timer.nsecsElapsed()) / 1e6);
                // The lambda refers to this run's flag. Left connected, it would write to a dead
                // variable when the next run's signal came.
                QObject::disconnect(&interceptor, &ComposerPasteInterceptor::attachmentsPasted, &app, nullptr);
            }
            report(name, total, 300);
            // Named after its paste: scripts/bench keeps figures apart by name.
            report((std::string(name) + ", of it on the main thread (CPU)").c_str(), mainThread, 20);
        }
    }
    return 0;
}
