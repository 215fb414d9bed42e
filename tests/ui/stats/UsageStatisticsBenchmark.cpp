// Hand-run timings of the usage statistics against their budgets: both
// statistics queries over 100,000 recordings (under 100 ms, off the main
// thread, the main thread never waiting), the share card rendered at 1080
// pixels (under 200 ms), and one composer check against the accessible test
// application (under 50 ms, off the main thread: the main thread's own share
// of a check is printed apart). Not part of CTest.
// Run: velm_stats_benchmark [recordings]

#include "DesktopSession.h"

#include "database/DatabaseManager.h"
#include "database/DatabaseQueue.h"
#include "database/DatabaseTestSupport.h"
#include "database/RecordingRepository.h"
#include "database/RecordingStatistics.h"
#include "platform/linux/AtspiFocusedElementReader.h"
#include "platform/linux/DbusAccessibilityStatus.h"
#include "platform/linux/EwmhFrontmostApplication.h"
#include "ui/stats/FocusedDocumentFinder.h"
#include "ui/stats/StatsShareCardContent.h"
#include "ui/stats/StatsShareState.h"
#include "ui/stats/WeeklyStatsModel.h"
#include "util/NotificationCenter.h"
#include "util/UserDefaults.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QTimeZone>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>
#include "../../support/BenchFigure.h"

using namespace velm;

namespace {

void report(const char* what, double ms, double budget)
{
    std::printf("%-52s %9.2f ms  (budget %g ms) %s\n", what, ms, budget, ms <= budget ? "ok" : "OVER");
    velm::bench::benchAtMost(what, ms, "ms", budget);
}

// Takes a copy, so sorting leaves the caller's order alone. With an even count it returns the
// upper of the two middle values: for 30 timings that is index 15, the sixteenth smallest. An
// empty list gives 0.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Wraps the statistics to time both queries of one load as a single span: weeklyStats starts the
// clock and allTimeStats reads it. It therefore needs weeklyStats to run first, and any time
// between the two calls is counted.
class TimedQueries final : public StatsQueries {
public:
    explicit TimedQueries(RecordingStatistics& statistics) : m_statistics(statistics) {}
    RecordingStats weeklyStats(const QDateTime& from, const QDateTime& to, double speed) override
    {
        m_timer.start();
        return m_statistics.weeklyStats(from, to, speed);
    }
    RecordingStats allTimeStats(double speed) override
    {
        RecordingStats stats = m_statistics.allTimeStats(speed);
        lastMs = m_timer.nsecsElapsed() / 1e6;
        return stats;
    }
    // Milliseconds of the latest load; a plain double without a lock, so read it only once
    // loadFinished has arrived.
    double lastMs = 0;

private:
    RecordingStatistics& m_statistics;
    QElapsedTimer m_timer;
};

void fillDatabase(DatabaseManager& manager, int count)
{
    const QStringList applications{QStringLiteral("Mail"), QStringLiteral("Editor"), QStringLiteral("Browser"),
                                   QStringLiteral("Terminal"), QStringLiteral("Chat")};
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    std::vector<RecordingTable> rows;
    rows.reserve(5000);
    for (int i = 0; i < count; ++i) {
        // Spread over about three years, the newest in this week.
        const qint64 seconds = now - qint64(i) * 937;
        RecordingTable row = test::makeRow(QString::number(seconds), QStringLiteral("a few words said out loud"));
        row.datetime = QDateTime::fromSecsSinceEpoch(seconds, QTimeZone::utc());
        row.createdAt = row.datetime;
        // Runs from 2000 to 11800 in steps of 200, then repeats every 50 rows.
        row.duration = 2000 + (i % 50) * 200;
        row.promptContext = QJsonObject{{QStringLiteral("applicationContext"),
                                         QJsonObject{{QStringLiteral("name"), applications[i % applications.size()]}}}};
        rows.push_back(std::move(row));
        // Writes in batches of 5000, with the remainder at the end: 12,000 rows go out as 5000,
        // 5000 and 2000.
        if (rows.size() == 5000 || i == count - 1) {
            manager.queue()->write(
                [&rows](SqlConnection& db) { return RecordingRepository::upsertRecordings(std::move(rows), db); });
            // The lambda moves the rows out through a reference, so write has to be finished by
            // now. clear gives the moved-from vector a known empty state for the next batch.
            rows.clear();
        }
    }
}

void benchmarkQueries(int count)
{
    QTemporaryDir dir;
    DatabaseManager manager(dir.filePath(QStringLiteral("velmorandine.sqlite")));
    if (!manager.open()) {
        std::fprintf(stderr, "database did not open: %s\n", qPrintable(manager.openError()));
        return;
    }
    QElapsedTimer fill;
    fill.start();
    fillDatabase(manager, count);
    std::printf("%d recordings written in %.1f s\n", count, fill.nsecsElapsed() / 1e9);

    RecordingStatistics statistics(manager);
    TimedQueries queries(statistics);
    UserDefaults defaults(std::make_unique<InMemoryDefaultsBackend>());
    NotificationCenter bus;
    StatsShareState share;
    TypingSpeedTestState typing;
    WeeklyStatsModel model({queries, defaults, bus, share, typing});

    // The main thread's longest gap between ticks of a 1 ms timer while the
    // loads run: the time it was held.
    std::vector<double> loads;
    double longestHold = 0;
    QElapsedTimer tick;
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        // Includes the timer's own 1 ms interval, so even an idle thread shows about 1 ms.
        longestHold = std::max(longestHold, tick.nsecsElapsed() / 1e6);
        tick.restart();
    });
    for (int round = 0; round < 9; ++round) {
        // The spy is connected before load, so the signal cannot slip past before the wait.
        QSignalSpy done(&model, &WeeklyStatsModel::loadFinished);
        tick.start();
        ticker.start();
        QElapsedTimer call;
        call.start();
        model.load();
        // No tick can fire while load itself occupies this thread, so the length of the call
        // counts as a hold too.
        const double callMs = call.nsecsElapsed() / 1e6;
        longestHold = std::max(longestHold, callMs);
        // wait runs the event loop, which lets the ticker fire, for at most 30 seconds. The
        // signal's first argument tells whether the load succeeded; a failed one ends the
        // benchmark before any figure is reported.
        if (!done.wait(30000) || !done.first().first().toBool()) {
            std::fprintf(stderr, "a load failed\n");
            return;
        }
        ticker.stop();
        loads.push_back(queries.lastMs);
    }
    std::printf("all time: %lld recordings, %lld words\n", static_cast<long long>(model.allTimeStats()->recordingCount),
                static_cast<long long>(model.allTimeStats()->totalWordsTranscribed));
    report("weekly and all-time queries (median of 9)", median(loads), 100);
    report("main thread held at most (1 ms ticker gap)", longestHold, 50);
}

void benchmarkCard()
{
    RecordingStats stats;
    stats.averageWordsPerMinute = 152.9;
    stats.totalWordsTranscribed = 1234567;
    stats.timeSaved = 47 * 3600;
    stats.totalAppsUsed = 14;
    stats.mostUsedMode = QStringLiteral("Voice");
    std::vector<double> renders;
    for (int i = 0; i < 15; ++i) {
        QElapsedTimer timer;
        timer.start();
        const QImage image = StatsShareCardContent::renderImage(stats);
        renders.push_back(timer.nsecsElapsed() / 1e6);
        if (image.width() != 1080)
            std::fprintf(stderr, "card is %d pixels wide\n", image.width());
    }
    report("card image at 1080 pixels (median of 15)", median(renders), 200);
}

void benchmarkComposerCheck(int argc, char** argv)
{
    // Being declared first, the session outlives the QApplication below. Both are gone when the
    // function returns, which lets main create its own QApplication, as only one may exist at a
    // time.
    test::DesktopSession session;
    if (const QString error = session.start(); !error.isEmpty()) {
        std::fprintf(stderr, "composer check skipped: %s\n", qPrintable(error));
        return;
    }
    QApplication app(argc, argv);
    DbusAccessibilityStatus status;
    status.enable();
    test::TestApplication target;
    if (!target.start(session)) {
        std::fprintf(stderr, "composer check skipped: test application did not start\n");
        return;
    }
    session.activateWindowOf(target.processIdentifier());
    target.command(QStringLiteral("text https://example.invalid/compose/post"));
    EwmhFrontmostApplication frontmost;
    AtspiFocusedElementReader reader(frontmost);
    // Waits for the focused element to become readable, with up to 100 tries 100 ms apart, so
    // about 10 seconds plus the reads.
    for (int attempt = 0; attempt < 100 && !reader.focusedAXElement(std::nullopt); ++attempt)
        QThread::msleep(100);
    std::vector<double> checks;
    for (int i = 0; i < 30; ++i) {
        QElapsedTimer timer;
        timer.start();
        // All of a check on the calling thread, as it ran on the main thread before.
        const std::optional<RunningApplication> front = frontmost.frontmostApplication();
        FocusedDocumentFinder::readFocusedDocument(reader, front ? front->processIdentifier : 0);
        checks.push_back(timer.nsecsElapsed() / 1e6);
    }
    // The finder as the application runs it: the main thread only names the
    // frontmost application; the reads run on the finder's worker.
    FocusedDocumentFinder finder(frontmost, [] {
        // Gives the worker's reader a source that names no application, so a process has to come
        // in through the argument of focusedAXElement.
        struct NoFrontmost final : FrontmostApplicationSource {
            std::optional<RunningApplication> frontmostApplication() override { return std::nullopt; }
            void setChangeHandler(std::function<void()>) override {}
        };
        struct WorkerReader final : FocusedElementReader {
            // Must stay above reader, whose initializer uses it; members are built in the order
            // they are declared.
            NoFrontmost frontmost;
            AtspiFocusedElementReader reader{frontmost};
            std::shared_ptr<AccessibleElement> focusedAXElement(std::optional<qint32> process) override
            {
                return reader.focusedAXElement(process);
            }
        };
        return std::make_unique<WorkerReader>();
    });
    std::vector<double> mainThreadShares;
    std::vector<double> roundTrips;
    for (int i = 0; i < 30; ++i) {
        QElapsedTimer timer;
        timer.start();
        QEventLoop loop;
        // The answer has to come through the event loop: a callback run inside findDocuments would
        // call quit before exec, which has no effect, and exec would then wait on.
        finder.findDocuments(&loop, [&](QVector<BrowserDocument>) {
            roundTrips.push_back(timer.nsecsElapsed() / 1e6);
            loop.quit();
        });
        // Read as soon as findDocuments returns, so it holds only the time this thread spent on
        // the call, while roundTrips also counts the wait for the answer.
        mainThreadShares.push_back(timer.nsecsElapsed() / 1e6);
        loop.exec();
    }
    report("composer check, all on one thread (median)", median(checks), 50);
    report("  its part on the main thread (median)", median(mainThreadShares), 50);
    report("  asked on the main thread to answer there (median)", median(roundTrips), 50);
}

} // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    // atoi gives 0 for text that is not a number, and max turns that and negative counts into 1.
    const int count = argc > 1 ? std::max(1, atoi(argv[1])) : 100000;
    qputenv("VELMORANDINE_NO_JOURNAL", "1");
    // Must be set before a QApplication is built, since Qt picks its platform plugin then.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    {
        // The desktop session sets the display and buses before the
        // application starts; the other figures need no desktop.
        benchmarkComposerCheck(argc, argv);
    }
    // Hides the recordings argument from Qt. QApplication keeps a reference to the count, so the
    // variable must live as long as app.
    int fakeArgc = 1;
    QApplication app(fakeArgc, argv);
    benchmarkCard();
    benchmarkQueries(count);
    return 0;
}
