// The Meetings page over 10,000 meetings: how long until the first rows
// show, how long a search takes once its wait is over, and what a live
// meeting's transcript updates cost (the card alone repaints, never a row).
// Run by hand (scripts/bench runs it); not part of CTest.
#include "support/BenchFigure.h"
#include "support/GuiThreadWatchdog.h"

#include "database/DatabaseManager.h"
#include "database/DatabaseQueue.h"
#include "database/RecordingRepository.h"
#include "history/HistoryManager.h"
#include "history/RecordingMetadata.h"
#include "history/RecordingMetadataWriter.h"
#include "ui/kit/DelayScheduler.h"
#include "ui/meeting/list/MeetingCurrentCard.h"
#include "ui/meeting/list/MeetingRow.h"
#include "ui/meeting/list/MeetingsListBody.h"
#include "ui/meeting/list/MeetingsListController.h"
#include "ui/meeting/list/MeetingsListLiveSource.h"
#include "ui/meeting/list/MeetingsListLiveState.h"
#include "ui/meeting/list/MeetingsListView.h"
#include "util/NotificationCenter.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace velm;

namespace {

// seed() compares the number of rows written with this count, so a partly filled database ends the
// run before anything is timed.
constexpr int kMeetings = 10000;
constexpr int kLiveUpdates = 50; // ten seconds of a meeting at five updates a second

// A meeting that is always recording and whose transcript moves only when say() is called, so the
// benchmark decides exactly when the page gets an update.
class BenchMeetingSource final : public MeetingsListLiveSource {
public:
    State state() const override { return State::recording; }
    QDateTime recordingStartedAt() const override { return started; }
    QString liveTitle() const override { return QStringLiteral("Weekly design review"); }
    std::optional<MeetingTranscriptSegment> latestSegment() override { return latest; }
    // The segment is stored before changed() is emitted, so a slot that runs at once and asks
    // latestSegment() already gets the new text. Each call replaces the previous segment; nothing
    // accumulates.
    void say(const QString& text)
    {
        MeetingTranscriptSegment segment;
        segment.speaker.index = 1;
        segment.speaker.name = QStringLiteral("Speaker 2");
        segment.text = text;
        latest = segment;
        emit changed();
    }
    QDateTime started = QDateTime::currentDateTimeUtc();
    std::optional<MeetingTranscriptSegment> latest;
};

/// Runs the search's wait at once, so the figure is the search itself.
class ImmediateDelays final : public DelayScheduler {
public:
    struct Item : Handle {
        // Cancelling removes nothing from pending: work that was scheduled stays there until the
        // next runDue().
        void cancel() override {}
    };
    // The requested delay is ignored. The work is only queued here and runs when the benchmark
    // calls runDue(), which lets the timer start exactly where the wait would have ended.
    std::shared_ptr<Handle> schedule(double, std::function<void()> work) override
    {
        pending.push_back(std::move(work));
        return std::make_shared<Item>();
    }
    void runDue()
    {
        // The list is taken out before any work runs. Work that schedules more work then appends
        // to a fresh pending instead of the vector being iterated, and the new item waits for the
        // next runDue(). The clear() is there because a moved-from vector has no guaranteed
        // content.
        auto due = std::move(pending);
        pending.clear();
        for (auto& work : due)
            work();
    }
    std::vector<std::function<void()>> pending;
};

// Runs the event loop on this thread until the condition holds, and returns false once the timeout
// has passed. The condition is tested first, so one that already holds returns true without
// processing any event. The timeout is looked at only between passes, so a slow event handler can
// overrun it. With a condition that is always false it serves as a fixed settling time.
bool spinUntil(const std::function<bool()>& condition, int timeoutMs = 60000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Fills the database with kMeetings meetings in a single write and returns an empty string on
// success, otherwise a message with the number actually written.
QString seed(DatabaseManager& database)
{
    std::vector<RecordingTable> rows;
    rows.reserve(kMeetings);
    const QDateTime now = QDateTime::currentDateTime();
    const char* topics[] = {"budget", "hiring", "roadmap", "design", "support", "launch", "pricing", "research"};
    for (int i = 0; i < kMeetings; ++i) {
        RecordingMetadata metadata;
        // Meetings start half an hour apart going back from now, 48 a day, so 10,000 of them reach
        // back about 208 days and the last seven days hold about 336. The spacing also keeps the
        // ids distinct, since each id is the start time in whole seconds.
        const QDateTime when = now.addSecs(-qint64(i) * 1800);
        metadata.datetime = formatRecordingDate(when);
        metadata.title = QStringLiteral("Meeting %1 about %2").arg(i).arg(QLatin1String(topics[i % 8]));
        // The text names a different topic from the title: meeting 0 has "budget" in its title and
        // "design" in its text. A topic word therefore occurs in the titles of one eighth of the
        // meetings and in the texts of another eighth, 2,500 of 10,000 in all.
        metadata.result = QStringLiteral("We talked about the %1 and agreed on the next steps for week %2.")
                              .arg(QLatin1String(topics[(i + 3) % 8]))
                              .arg(i % 52);
        metadata.rawResult = metadata.result;
        // Lengths run from 5 to 94 minutes, in milliseconds. In each run of 90 meetings, 34 last
        // longer than an hour, which gives the duration search a real share to find.
        metadata.duration = qint64(5 + i % 90) * 60 * 1000;
        metadata.kind = recordingKindFromText(RecordingKindText::meeting);
        rows.push_back(metadata.makeTableRow(std::nullopt, QString::number(when.toSecsSinceEpoch()), false));
    }
    const qint64 written = database.queue()->write(
        [&rows](SqlConnection& db) { return RecordingRepository::upsertRecordings(std::move(rows), db); });
    return written == kMeetings ? QString() : QStringLiteral("%1 meetings written").arg(written);
}

/// The page opened over one meeting whose transcript is one enormous line:
/// the longest the GUI thread did not answer.
bool benchHugeLines()
{
    struct Case {
        const char* name;
        QString result;
    };
    // The first two texts offer no space to break a line at, while the third can wrap after every
    // word. The third repeats six characters 833,333 times, which makes 4,999,998 characters.
    const Case cases[] = {
        {"unbroken-1MB", QString(1'000'000, QLatin1Char('x'))},
        {"unbroken-10MB", QString(10'000'000, QLatin1Char('x'))},
        {"words-5MB", QStringLiteral("words ").repeated(5'000'000 / 6)},
    };
    for (const Case& c : cases) {
        // Each case gets its own folder, database and history, so the page opens over exactly one
        // meeting and nothing carries over from the previous text.
        QTemporaryDir folder;
        DatabaseManager database(folder.filePath(QStringLiteral("db/velmorandine.sqlite")));
        if (!database.open())
            return false;
        NotificationCenter bus;
        RecordingRepository repository{database, nullptr};
        RecordingMetadataWriter writer;
        const QString recordings = folder.filePath(QStringLiteral("recordings"));
        HistoryManager history{repository, bus, writer, recordings};
        const QDateTime when = QDateTime::currentDateTime().addSecs(-600);
        const QString meeting = QDir(recordings).filePath(QString::number(when.toSecsSinceEpoch()));
        QDir().mkpath(meeting);
        RecordingMetadata metadata;
        metadata.datetime = formatRecordingDate(when);
        metadata.title = QStringLiteral("One long line");
        metadata.result = c.result;
        metadata.rawResult = c.result;
        metadata.duration = 20 * 60 * 1000;
        metadata.kind = recordingKindFromText(RecordingKindText::meeting);
        writer.write(meeting, metadata);
        // The row's id is the folder's name, the start time in seconds, so the database row and
        // the metadata written to the folder describe the same meeting.
        const auto row = metadata.makeTableRow(std::nullopt, QFileInfo(meeting).fileName(), false);
        if (!repository.saveRecording(row, {row.id, meeting}))
            return false;
        BenchMeetingSource source;
        ImmediateDelays delays;
        // Started before the page is made, so stalls while constructing and showing it count as
        // well as those while painting.
        test::GuiThreadWatchdog watchdog;
        auto page = std::make_unique<MeetingsListView>(
            MeetingsListView::Dependencies{history, bus, source, MeetingsListPorts{}, nullptr, &delays});
        page->resize(760, 700);
        page->show();
        // The count is shared by all rows and keeps growing from case to case, so only a rise
        // above this value shows that the new page has painted.
        const int paintsBefore = MeetingRow::paintCount();
        if (!spinUntil([&] { return MeetingRow::paintCount() > paintsBefore; })) {
            std::fprintf(stderr, "%s: no row was painted\n", c.name);
            return false;
        }
        // Keeps the loop running another 50 ms before the watchdog stops, so a stall just after
        // the first paint is still caught.
        spinUntil([] { return false; }, 50);
        watchdog.stop();
        std::printf("%s: worst stall %lld ms\n", c.name, static_cast<long long>(watchdog.worstStall().count()));
        bench::benchBelow((std::string("meetings-list-open-stall-") + c.name).c_str(),
                          double(watchdog.worstStall().count()), "ms", 100);
        // The page goes first, while the history and source it was given still exist. The history
        // then finishes its work before it and the database are destroyed at the end of the loop
        // body.
        page.reset();
        spinUntil([&] { return !history.isBusy(); });
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // Must come before QApplication, which picks its platform plugin when constructed. A platform
    // already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("VELMORANDINE_NO_JOURNAL", "1");
    QApplication app(argc, argv);
    QTemporaryDir folder;
    DatabaseManager database(folder.filePath(QStringLiteral("db/velmorandine.sqlite")));
    if (!database.open()) {
        std::fprintf(stderr, "the database did not open\n");
        return 1;
    }
    if (const QString error = seed(database); !error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    NotificationCenter bus;
    RecordingRepository repository{database, nullptr};
    RecordingMetadataWriter writer;
    HistoryManager history{repository, bus, writer, folder.filePath(QStringLiteral("recordings"))};
    BenchMeetingSource source;
    ImmediateDelays delays;

    // The history's own share: one first page read and grouped.
    {
        // This read happens before the page exists, so its figure holds no widget work, and the
        // page timed next opens on a database that has been read once already.
        QElapsedTimer read;
        read.start();
        RecordingFilters filters;
        filters.kind = QStringLiteral("meeting");
        auto loading = history.setMeetingFilters(filters);
        spinUntil([&] { return loading.isReady(); });
        const double ms = double(read.nsecsElapsed()) / 1e6;
        std::printf("the history's first page: %.1f ms\n", ms);
        bench::benchFigure("meetings-list-first-page-read", ms, "ms");
    }

    // 1. The page made and shown until its first rows are painted.
    QElapsedTimer timer;
    timer.start();
    auto page = std::make_unique<MeetingsListView>(
        MeetingsListView::Dependencies{history, bus, source, MeetingsListPorts{}, nullptr, &delays});
    page->resize(760, 700);
    page->show();
    const int paintsBefore = MeetingRow::paintCount();
    if (!spinUntil([&] { return MeetingRow::paintCount() > paintsBefore; })) {
        std::fprintf(stderr, "no row was painted\n");
        return 1;
    }
    const double firstRowsMs = double(timer.nsecsElapsed()) / 1e6;
    std::printf("first rows after %.1f ms (%d made of %d loaded)\n", firstRowsMs, page->body()->createdCount(),
                page->body()->itemCount());
    bench::benchBelow("meetings-list-first-rows", firstRowsMs, "ms", 100);

    // 2. Searches, from the end of the wait until their rows are painted.
    const QStringList searches{QStringLiteral("budget"), QStringLiteral("duration:>60m"),
                               QStringLiteral("roadmap week"), QStringLiteral("date:7d"), QStringLiteral("pricing")};
    double slowestMs = 0;
    double totalMs = 0;
    for (const QString& text : searches) {
        page->controller().setSearchText(text);
        // Taken after the text is set, so the timed part begins with the wait already scheduled
        // and runDue() starts the search.
        const int paints = MeetingRow::paintCount();
        timer.restart();
        delays.runDue();
        // Both halves are needed: the applied text can change before its rows are painted, and a
        // paint alone could still be of the previous rows.
        if (!spinUntil(
                [&] { return page->controller().appliedSearchText() == text && MeetingRow::paintCount() > paints; })) {
            std::fprintf(stderr, "the search for %s never showed its rows\n", qPrintable(text));
            return 1;
        }
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        std::printf("search \"%s\": %.1f ms, %lld rows loaded\n", qPrintable(text), ms,
                    static_cast<long long>(history.meetingRecordings().size()));
        slowestMs = std::max(slowestMs, ms);
        totalMs += ms;
    }
    bench::benchBelow("meetings-list-search-slowest", slowestMs, "ms", 50);
    bench::benchFigure("meetings-list-search-mean", totalMs / double(searches.size()), "ms");

    // 3. A live meeting's transcript: the card's refresh and repaint per
    // update, and the rows' paints meanwhile (none).
    source.say(QStringLiteral("Let's start."));
    // The card may not exist until the page has handled the first update, and it must have painted
    // once before updates are measured, so its creation stays out of the figures.
    if (!spinUntil([&] { return page->currentCard() && page->currentCard()->paintCount() > 0; })) {
        std::fprintf(stderr, "no live card\n");
        return 1;
    }
    spinUntil([] { return false; }, 200); // what is left of the list's paints goes first
    const int rowPaints = MeetingRow::paintCount();
    double cardTotalMs = 0;
    double cardSlowestMs = 0;
    double refreshTotalMs = 0;
    for (int i = 0; i < kLiveUpdates; ++i) {
        // The running number makes every text different, so no update repeats the one before. The
        // tail cycles from 0 to 6 letters: update 8 ends in a single x.
        source.say(QStringLiteral("And this is the live line number %1 of the meeting, a little longer each time %2")
                       .arg(i)
                       .arg(QString(i % 7, QLatin1Char('x'))));
        MeetingCurrentCard* card = page->currentCard();
        const int painted = card->paintCount();
        timer.restart();
        // The queued refresh, then the card's repaint, as the event loop runs them.
        QCoreApplication::processEvents();
        const double refreshMs = double(timer.nsecsElapsed()) / 1e6;
        // repaint() paints before it returns, where update() would only post a request, so the
        // paint falls inside the timed span. The timer is not restarted, so the card's figure
        // includes the refresh.
        card->repaint();
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        refreshTotalMs += refreshMs;
        if (card->paintCount() <= painted) {
            std::fprintf(stderr, "the card did not repaint\n");
            return 1;
        }
        cardTotalMs += ms;
        cardSlowestMs = std::max(cardSlowestMs, ms);
    }
    // Gives row paints that the last updates may have queued time to happen, so that they are
    // counted too.
    spinUntil([] { return false; }, 200);
    const int listRepaints = MeetingRow::paintCount() - rowPaints;
    std::printf("%d live updates: card %.3f ms each on average, %.3f ms at most; %d row paints\n", kLiveUpdates,
                cardTotalMs / kLiveUpdates, cardSlowestMs, listRepaints);
    bench::benchBelow("meetings-list-card-update", cardTotalMs / kLiveUpdates, "ms", 1);
    bench::benchFigure("meetings-list-card-refresh", refreshTotalMs / kLiveUpdates, "ms");
    bench::benchAtMost("meetings-list-row-repaints-during-live", listRepaints, "paints", 0);
    // The same order as after each long-line case: the page is destroyed while everything it
    // refers to is alive, then the history is left to finish.
    page.reset();
    spinUntil([&] { return !history.isBusy(); });
    return benchHugeLines() ? 0 : 1;
}
