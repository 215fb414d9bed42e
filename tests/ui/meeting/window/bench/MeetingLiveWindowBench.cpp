// A live meeting window under load: the cost of one throttled transcript
// update with 2,000 blocks in the window (the transcript panel and the
// notes pane both on screen, painted), a keystroke in the private notes
// (key to painted frame) with 100, 1,000 and 10,000 transcript rows, which
// must not grow with the transcript, and the memory after a scripted
// two-hour meeting next to the memory at its start. Run by hand:
//   QT_QPA_PLATFORM=offscreen build/tests/ui/meeting/velm_meeting_live_window_bench
#include "support/BenchFigure.h"

#include "ui/kit/DelayScheduler.h"
#include "ui/markdown/MarkdownEditorWidget.h"
#include "ui/markdown/MarkdownTextEdit.h"
#include "ui/meeting/MeetingViewModel.h"
#include "ui/meeting/notes/MeetingNotesEditor.h"
#include "ui/meeting/notes/MeetingPrivateNotesPane.h"
#include "ui/meeting/window/MeetingWindowDelegate.h"
#include "ui/meeting/window/MeetingWindowView.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QTextCursor>
#include <QTimeZone>

#include <algorithm>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

using namespace velm;

namespace {

class NoDelegate final : public MeetingWindowDelegate {
public:
    bool windowShouldClose() override { return true; }
    void windowDidBecomeKey() override {}
    void windowDidResignKey() override {}
    void windowDidMiniaturize() override {}
    void windowDidDeminiaturize() override {}
    void windowWillClose() override {}
};

/// Resident memory of this process, in MiB.
double residentMiB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    if (fields.size() < 2)
        return 0;
    return fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

const QStringList kWords =
    QStringLiteral("so for the launch we still need the draft from legal and the venue booked by friday").split(' ');

MeetingTranscriptSegment block(qint64 id, int words)
{
    MeetingTranscriptSegment segment;
    segment.id = id;
    segment.speaker = Speaker{id % 3, QStringLiteral("Speaker %1").arg(id % 3 + 1), {}, int(id % 3)};
    segment.start = double(id) * 4;
    segment.text = kWords.mid(0, std::clamp<int>(words, 1, int(kWords.size()))).join(' ');
    return segment;
}

struct Stage {
    NoDelegate delegate;
    MeetingViewModel model{true, false, MeetingTiming{DelayScheduler::qtTimers(), [] { return 0.0; }}};
    std::unique_ptr<MeetingPanelWindow> window;

    Stage()
    {
        model.setPhase(MeetingPhase::recording);
        model.setRecordingStartedAt(QDateTime::currentDateTimeUtc());
        model.setShowSpeakers(true);
        MeetingPanelWindow::Options options;
        options.screens = [] { return QList<ScreenArea>{}; };
        window = MeetingWindowView::makeWindow(model, delegate, options, [](MeetingPanelWindow&) {
            MeetingWindowView::Dependencies deps;
            deps.split.reduceMotion = true;
            return deps;
        });
        window->resize(1100, 720);
        window->show();
        QCoreApplication::processEvents();
    }

    /// One throttled update: the transcript as the live bridge hands it
    /// over, laid out, and what it changed painted.
    void update(const std::vector<MeetingTranscriptSegment>& segments)
    {
        MeetingSession session = model.session();
        session.segments = segments;
        model.setSession(std::move(session));
        model.setRevealedSegments(int(segments.size()));
        QCoreApplication::processEvents();
    }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);

    {
        Stage stage;
        std::vector<MeetingTranscriptSegment> segments;
        for (qint64 id = 0; id < 2000; ++id)
            segments.push_back(block(id, int(kWords.size())));
        stage.update(segments);
        // The last block grows word by word, as realtime text comes in,
        // and now and then a new block starts.
        std::vector<double> costs;
        qint64 next = 2000;
        for (int i = 0; i < 200; ++i) {
            if (i % 8 == 0)
                segments.push_back(block(next++, 1));
            else
                segments.back() = block(segments.back().id, i % 8 + 1);
            QElapsedTimer timer;
            timer.start();
            stage.update(segments);
            costs.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
        std::sort(costs.begin(), costs.end());
        const double median = costs[costs.size() / 2];
        const double p95 = costs[costs.size() * 95 / 100];
        std::printf("live window, 2,000 blocks: median %.2f ms, p95 %.2f ms per throttled update\n", median, p95);
        bench::printBenchLine("live-window-update-2000-blocks-median", median, "ms", "<", 8);
        bench::printBenchLine("live-window-update-2000-blocks-p95", p95, "ms", nullptr, 0);
    }

    {
        // A keystroke in the private notes, key to painted frame, beside a
        // transcript of each length.
        std::vector<double> medians;
        for (const int rows : {100, 1000, 10000}) {
            Stage stage;
            std::vector<MeetingTranscriptSegment> segments;
            for (qint64 id = 0; id < rows; ++id)
                segments.push_back(block(id, int(kWords.size())));
            stage.update(segments);
            auto* pane = stage.window->findChild<MeetingPrivateNotesPane*>();
            if (!pane) {
                std::fprintf(stderr, "no private notes pane in the live window\n");
                return 1;
            }
            MarkdownTextEdit& edit = pane->notesEditor().editor().textEdit();
            edit.setFocus();
            QTextCursor cursor(edit.document());
            cursor.movePosition(QTextCursor::End);
            edit.setTextCursor(cursor);
            QCoreApplication::processEvents();
            std::vector<double> costs;
            for (int i = 0; i < 120; ++i) {
                const QChar c = i % 12 == 11 ? QChar(u' ') : QChar(u'a' + i % 26);
                QKeyEvent press(QEvent::KeyPress, c == u' ' ? int(Qt::Key_Space) : int(Qt::Key_A) + i % 26,
                                Qt::NoModifier, QString(c));
                QElapsedTimer timer;
                timer.start();
                QApplication::sendEvent(&edit, &press);
                QCoreApplication::processEvents();
                costs.push_back(double(timer.nsecsElapsed()) / 1e6);
            }
            if (stage.model.session().privateNotes.size() < 100) {
                std::fprintf(stderr, "the keystrokes never reached the private notes\n");
                return 1;
            }
            std::sort(costs.begin(), costs.end());
            const double median = costs[costs.size() / 2];
            medians.push_back(median);
            std::printf("notes keystroke beside %d transcript rows: median %.2f ms, p95 %.2f ms\n", rows, median,
                        costs[costs.size() * 95 / 100]);
            const std::string name = "live-window-notes-keystroke-" + std::to_string(rows) + "-rows-median";
            bench::benchAtMost(name.c_str(), median, "ms", 4);
        }
        bench::benchAtMost("live-window-notes-keystroke-10000-over-100-rows", medians.back() / medians.front(), "x",
                           1.5);
    }

    {
        // Two hours: a new block every 4 s, one update a second (the bridge
        // passes at most five; one a second keeps the run short), painted
        // as they come.
        Stage stage;
        const double atStart = residentMiB();
        std::vector<MeetingTranscriptSegment> segments;
        qint64 next = 0;
        for (int second = 0; second < 2 * 3600; ++second) {
            if (second % 4 == 0)
                segments.push_back(block(next++, 1));
            else
                segments.back() = block(segments.back().id, (second % 4) * 4);
            stage.update(segments);
        }
        const double atEnd = residentMiB();
        std::printf("two-hour live meeting (%zu blocks): %.1f MiB at its start, %.1f MiB at its end\n", segments.size(),
                    atStart, atEnd);
        bench::printBenchLine("live-window-memory-start", atStart, "MiB", nullptr, 0);
        bench::printBenchLine("live-window-memory-after-two-hours", atEnd, "MiB", nullptr, 0);
    }
    return 0;
}
