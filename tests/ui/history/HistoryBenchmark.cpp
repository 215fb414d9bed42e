// Hand-run timings of the History page against its budgets, on the real
// store over SQLite: with 100,000 recordings in the database, a search's
// first page (under 50 ms); with 10,000 loaded, a scroll frame's paint
// (under 8 ms) and the rows built as widgets; a row's opening, frame by frame
// (under 16 ms); a search from the list until its first page is painted
// (under 50 ms); and marking the matches in a 5,000-character text (under
// 1 ms). Not part of CTest.

#include "database/DatabaseManager.h"
#include "database/DatabaseQueue.h"
#include "database/RecordingRepository.h"
#include "history/HistoryManager.h"
#include "history/RecordingMetadata.h"
#include "history/RecordingMetadataWriter.h"
#include "history/RecordingPlaybackManager.h"
#include "input/PasteClipboard.h"
#include "platform/fake/ScriptedAudioPlayback.h"
#include "support/EventLoop.h"
#include "ui/history/HistoryListViewItem.h"
#include "ui/history/ScrollableContent.h"
#include "ui/history/SearchHighlighter.h"
#include "ui/kit/DelayScheduler.h"
#include "util/NotificationCenter.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QImage>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimeZone>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include "../../support/BenchFigure.h"

using namespace velm;

namespace {

constexpr int kStoredRecordings = 100000;
constexpr int kLoadedRecordings = 10000;

void report(const char* what, double ms, double budget)
{
    std::printf("%-52s %9.3f ms  (budget %g ms) %s\n", what, ms, budget, ms <= budget ? "ok" : "OVER");
    velm::bench::benchAtMost(what, ms, "ms", budget);
}

/// The main thread's processor time in ms: on a loaded machine the wall
/// clock counts the other processes' turns too, this does not.
double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

double elapsedMs(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

/// What the application's event loop does between frames, including the
/// deletes of rows that left the range (a bare processEvents() skips those).
void processFrameEvents()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

template <typename T> bool finish(QCoro::Task<T>&& task)
{
    return test::waitUntil([&] { return task.isReady(); }, 600000);
}

class DiscardingClipboard final : public PasteClipboard {
public:
    std::optional<std::vector<PasteboardItem>> backupItems() override { return std::nullopt; }
    bool setString(const QString&, bool) override { return true; }
    bool isOwnChange() const override { return true; }
    void restoreItems(const std::vector<PasteboardItem>&) override {}
};

QString dictationText(int index)
{
    static const QStringList topics{QStringLiteral("the garden"), QStringLiteral("a budget review"),
                                    QStringLiteral("the release notes"), QStringLiteral("lunch plans"),
                                    QStringLiteral("the quarterly report")};
    QString text = QStringLiteral("Dictation number %1 about %2, with a few more words so that the preview "
                                  "runs over two lines at the column width and has to be cut at a word.")
                       .arg(index)
                       .arg(topics[index % topics.size()]);
    if (index % 500 == 0)
        text += QStringLiteral(" The zeppelin landed.");
    return text;
}

/// Rows written straight to the database in one transaction, as the folder
/// sync writes them (the list reads the database, not the folders).
bool storeRecordings(DatabaseManager& database, int count)
{
    const QDateTime newest(QDate(2024, 5, 1), QTime(18, 0), QTimeZone::utc());
    std::vector<RecordingTable> rows;
    rows.reserve(size_t(count));
    for (int index = 0; index < count; ++index) {
        const QDateTime when = newest.addSecs(-qint64(index) * 600);
        RecordingMetadata metadata;
        metadata.datetime = formatRecordingDate(when);
        metadata.rawResult = dictationText(index);
        metadata.result = metadata.rawResult;
        metadata.kind = RecordingKind::dictation;
        rows.push_back(metadata.makeTableRow(std::nullopt, QString::number(when.toSecsSinceEpoch()), false));
    }
    try {
        database.queue()->write(
            [&rows](SqlConnection& db) { return RecordingRepository::upsertRecordings(std::move(rows), db); });
    } catch (const std::exception& error) {
        std::printf("storing the recordings failed: %s\n", error.what());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    QTemporaryDir temp;
    DatabaseManager database(temp.filePath(QStringLiteral("db/velmorandine.sqlite")));
    if (!database.open()) {
        std::printf("the database did not open\n");
        return 1;
    }
    NotificationCenter center;
    RecordingRepository repository(database, &center);
    RecordingMetadataWriter writer;
    HistoryManager history(repository, center, writer, temp.filePath(QStringLiteral("recordings")));
    ScriptedAudioPlayback player;
    RecordingPlaybackManager playback(player);
    DiscardingClipboard clipboard;
    DelayScheduler& delays = DelayScheduler::qtTimers();

    QElapsedTimer timer;
    timer.start();
    if (!storeRecordings(database, kStoredRecordings))
        return 1;
    std::printf("%d recordings stored in %.0f ms\n", kStoredRecordings, elapsedMs(timer));

    // A search's first page over 100,000 rows (the debounce is the page's, not timed here).
    for (const QString& query : {QStringLiteral("zeppelin"), QStringLiteral("budget"), QStringLiteral("number 4")}) {
        timer.restart();
        if (!finish(history.search(query, true)))
            return 1;
        const double ms = elapsedMs(timer);
        const QByteArray what =
            QStringLiteral("search \"%1\" first page (%2 rows)").arg(query).arg(history.recordings().size()).toUtf8();
        report(what.constData(), ms, 50);
    }

    // 10,000 loaded, paged in as the list asks.
    if (!finish(history.search(QString(), true)))
        return 1;
    while (history.hasMore() && history.recordings().size() < kLoadedRecordings) {
        if (!finish(history.loadNextPage()))
            return 1;
    }
    std::printf("%lld recordings loaded\n", qint64(history.recordings().size()));

    ScrollableContent list({history, playback, clipboard, delays});
    list.resize(600, 800);
    list.show();
    test::spinFor(50);
    QImage frame(list.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    QScrollBar* bar = list.verticalScrollBar();
    double worstPaint = 0;
    double totalPaint = 0;
    double worstPaintCpu = 0;
    double totalPaintCpu = 0;
    int frames = 0;
    qsizetype mostRows = 0;
    const int step = 120;
    for (int position = 0; position < bar->maximum() && frames < 2000; position += step, ++frames) {
        const double cpuStart = threadCpuMs();
        timer.restart();
        bar->setValue(position);
        processFrameEvents();
        list.viewport()->render(&frame);
        const double ms = elapsedMs(timer);
        const double cpu = threadCpuMs() - cpuStart;
        worstPaint = std::max(worstPaint, ms);
        totalPaint += ms;
        worstPaintCpu = std::max(worstPaintCpu, cpu);
        totalPaintCpu += cpu;
        mostRows = std::max(mostRows, list.builtRows().size());
    }
    std::printf("scrolled %d frames of %d px; at most %lld row widgets\n", frames, step, qint64(mostRows));
    report("scroll frame, mean", totalPaint / std::max(frames, 1), 8);
    report("scroll frame, worst", worstPaint, 8);
    report("scroll frame, mean main-thread processor time", totalPaintCpu / std::max(frames, 1), 8);
    report("scroll frame, worst main-thread processor time", worstPaintCpu, 8);

    // Opening a row in view: every frame of its animation.
    bar->setValue(bar->maximum() / 3);
    test::spinFor(50);
    HistoryListViewItem* row = nullptr;
    for (HistoryListViewItem* built : list.builtRows())
        if (!row || built->y() - bar->value() > 0)
            row = built;
    if (row) {
        list.handleTapCollapsed(row->recording());
        QElapsedTimer animation;
        animation.start();
        double worstOpen = 0;
        double worstOpenCpu = 0;
        int openFrames = 0;
        while (animation.elapsed() < HistoryListViewItem::kRevealMs + 100) {
            const double cpuStart = threadCpuMs();
            timer.restart();
            processFrameEvents();
            list.viewport()->render(&frame);
            worstOpen = std::max(worstOpen, elapsedMs(timer));
            worstOpenCpu = std::max(worstOpenCpu, threadCpuMs() - cpuStart);
            ++openFrames;
        }
        std::printf("row opening: %d frames\n", openFrames);
        report("row opening frame, worst", worstOpen, 16);
        report("row opening frame, worst main-thread processor time", worstOpenCpu, 16);
    }

    // A search from the list with 10,000 loaded until its first page is
    // laid out and painted (the store's query and the list's rebuild).
    for (const QString& query : {QStringLiteral("zeppelin"), QStringLiteral("budget"), QString()}) {
        timer.restart();
        if (!finish(history.search(query, true)))
            return 1;
        processFrameEvents();
        list.viewport()->render(&frame);
        const double ms = elapsedMs(timer);
        const QByteArray what = QStringLiteral("search \"%1\" shown in the list (%2 rows)")
                                    .arg(query)
                                    .arg(history.recordings().size())
                                    .toUtf8();
        report(what.constData(), ms, 50);
    }

    // Marking the matches of a 5,000-character text, a new query each time (no cache hit).
    QString longText;
    while (longText.size() < 5000)
        longText += QStringLiteral("The quick brown fox jumps over the lazy dog near the river-bank. ");
    longText.truncate(5000);
    constexpr int kQueries = 200;
    const double highlightCpuStart = threadCpuMs();
    timer.restart();
    qsizetype marks = 0;
    for (int i = 0; i < kQueries; ++i)
        marks += SearchHighlighter::highlightFormats(longText, QStringLiteral("river bank %1").arg(i)).size();
    report("highlight 5,000 characters, uncached", elapsedMs(timer) / kQueries, 1);
    report("highlight 5,000 characters, processor time", (threadCpuMs() - highlightCpuStart) / kQueries, 1);
    std::printf("(%lld marks)\n", qint64(marks));
    return 0;
}
