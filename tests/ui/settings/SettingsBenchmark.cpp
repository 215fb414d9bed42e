// Hand-run timings of the settings window against its budgets (not a test):
// first and later show, page switches, one sidebar frame, and the home
// section's reload on a history of 10,000 dictations.
#include "SettingsTestSupport.h"

#include "database/DatabaseManager.h"
#include "database/DatabaseQueue.h"
#include "database/RecordingRepository.h"
#include "history/HistoryManager.h"
#include "history/RecordingMetadataParts.h"
#include "history/RecordingMetadataWriter.h"
#include "ui/settings/HomeView.h"
#include "ui/settings/SettingsSidebar.h"
#include "ui/settings/SettingsView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <algorithm>
#include <cstdio>
#include <vector>
#include "../../support/BenchFigure.h"

using namespace velm;

namespace {

// Takes a copy, so sorting leaves the caller's order alone. The list must not be empty. An odd
// count gives the middle value, index 2 of 5; an even one gives the upper of the two middle
// values, index 13 of 26.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A time equal to its budget still counts as ok. The same figure goes to the shared benchmark
// helper as an upper limit.
void report(const char* what, double ms, double budget)
{
    std::printf("%-44s %8.2f ms (budget %.0f) %s\n", what, ms, budget, ms <= budget ? "ok" : "OVER");
    velm::bench::benchAtMost(what, ms, "ms", budget);
}

// Renders into memory, so no screen is involved, and returns milliseconds. The image is allocated
// before the timer starts and is not part of the returned time, though callers that run their own
// timer around this call do include it.
double paint(QWidget& widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    QElapsedTimer timer;
    timer.start();
    widget.render(&image);
    return timer.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    // Has to come before QApplication, which picks its platform plugin when constructed. A value
    // already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Declared before the database, so it is destroyed after it and the folder is removed only
    // when the database object is gone.
    QTemporaryDir folder;
    DatabaseManager database(folder.filePath(QStringLiteral("db/velmorandine.sqlite")));
    database.open();
    NotificationCenter bus;
    RecordingRepository repository(database, &bus);
    RecordingMetadataWriter writer;
    const QString recordings = folder.filePath(QStringLiteral("recordings"));
    HistoryManager history(repository, bus, writer, recordings);
    const QDateTime base(QDate(2026, 1, 1), QTime(8, 0), QTimeZone::utc());
    // One dictation a minute from a fixed UTC start, so each run has the same history with
    // distinct times. The last one, i = 9999, falls on 8 January at 06:39.
    for (int i = 0; i < 10000; ++i) {
        RecordingMetadata metadata;
        metadata.datetime = formatRecordingDate(base.addSecs(i * 60));
        metadata.rawResult = QStringLiteral("Dictation number %1 with a few words in it.").arg(i);
        metadata.kind = recordingKindFromText(RecordingKindText::dictation);
        const auto row = metadata.makeTableRow(std::nullopt, QString::number(i), false);
        repository.saveRecording(row, {row.id, QDir(recordings).filePath(QString::number(i))});
    }

    std::vector<double> firstShows;
    // Each round builds a new window and view, so five separate first shows go into the median.
    // The history and database are shared by all rounds.
    for (int round = 0; round < 5; ++round) {
        SettingsPageBuilder pages;
        pages.add(SettingsViewTab::home,
                  [&](QWidget* parent) { return new HomeView(history, bus, HomeView::Parts{}, parent); });
        test::SettingsWindowFixture window(std::move(pages));
        // Started after the window fixture is ready, so the figure covers building the view,
        // showing it and painting it once.
        QElapsedTimer timer;
        timer.start();
        std::unique_ptr<SettingsView> view(window.controller->view());
        view->resize(750, 500);
        view->show();
        paint(*view);
        firstShows.push_back(timer.nsecsElapsed() / 1e6);
        // The remaining timings need a view that has been shown before, so they run once, on the
        // window of the last round.
        if (round == 4) {
            view->hide();
            timer.restart();
            view->show();
            paint(*view);
            report("later show", timer.nsecsElapsed() / 1e6, 50);
            // Home comes last, which leaves it the selected page for the sidebar frames and
            // reloads below.
            for (const SettingsViewTab tab :
                 {SettingsViewTab::about, SettingsViewTab::meetings, SettingsViewTab::home}) {
                timer.restart();
                window.controller->selectTab(tab);
                paint(*view);
                report(qPrintable(QStringLiteral("selectTab(%1) to first paint").arg(rawValue(tab))),
                       timer.nsecsElapsed() / 1e6, 60);
            }
            // The frames of a real collapse: the rows take their collapsed
            // look and the what's-new cards hide before the width moves.
            window.controller->toggleSidebar();
            SettingsSidebar* sidebar = view->sidebar();
            // The toggle's own width change must be over before the loop sets widths by hand, or
            // the two would compete for the sidebar.
            if (!QTest::qWaitFor([sidebar] { return sidebar->width() == sidebar->targetWidth(); }, 5000))
                std::printf("the sidebar did not collapse\n");
            std::vector<double> frames;
            // 26 widths, from 185 down to 60 in steps of 5. Events are processed before each paint
            // so that the layout follows the new width, but only the paint is timed.
            for (int width = 185; width >= 60; width -= 5) {
                view->sidebar()->setFixedWidth(width);
                QCoreApplication::processEvents();
                frames.push_back(paint(*view));
            }
            report("one sidebar collapse frame (median)", median(frames), 4);
            window.controller->toggleSidebar();
            if (!QTest::qWaitFor([sidebar] { return sidebar->width() == sidebar->targetWidth(); }, 5000))
                std::printf("the sidebar did not expand\n");
            std::vector<double> reloads;
            for (int i = 0; i < 9; ++i) {
                // A new spy for each reload, set up before the post, so that wait cannot miss the
                // signal or take an earlier one for it.
                QSignalSpy published(&history, &HistoryManager::recentRecordingsChanged);
                timer.restart();
                bus.post(QStringLiteral("recordingSaved"));
                // wait runs the event loop until the signal arrives. After a timeout the round is
                // still recorded, with about 5000 ms, so a failed reload pushes the figures up
                // instead of vanishing from them.
                if (!published.wait(5000))
                    std::printf("reload did not finish\n");
                reloads.push_back(timer.nsecsElapsed() / 1e6);
            }
            report("home reload on 10,000 recordings (median)", median(reloads), 30);
        }
    }
    report("first show: build and first paint (median)", median(firstShows), 250);
    return 0;
}
