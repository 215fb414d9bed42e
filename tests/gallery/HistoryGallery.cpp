/*
 * Fills temporary recording histories, shows them in the real history widgets and passes those
 * widgets to the shoot callback in one state after another. A HistoryWorld holds the database, the
 * managers and the fakes for clipboard, delays and audio, and page() builds a view on top of them.
 * The blocks in shootHistory use separate worlds, but within the first one the states share a
 * page, so a search or selection has to be undone before the next state is set up.
 */
#include "HistoryGallery.h"

#include "database/DatabaseManager.h"
#include "database/RecordingRepository.h"
#include "history/HistoryManager.h"
#include "history/RecordingMetadata.h"
#include "history/RecordingMetadataWriter.h"
#include "history/RecordingPlaybackManager.h"
#include "input/PasteClipboard.h"
#include "platform/fake/ScriptedAudioPlayback.h"
#include "ui/history/HistoryListView.h"
#include "ui/history/RecordingSegmentView.h"
#include "ui/kit/DelayScheduler.h"
#include "ui/kit/ExpandingSearchField.h"
#include "util/NotificationCenter.h"

#include <QAbstractAnimation>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <qcoro/qcorotask.h>

#include <algorithm>

namespace velm::gallery {

namespace {

// Keeps the gallery off the system clipboard: setString reports success but drops the text, and
// backupItems has nothing to hand back.
class NoClipboard final : public PasteClipboard {
public:
    std::optional<std::vector<PasteboardItem>> backupItems() override { return std::nullopt; }
    bool setString(const QString&, bool) override { return true; }
    bool isOwnChange() const override { return true; }
    void restoreItems(const std::vector<PasteboardItem>&) override {}
};

/// Delays that never come due: the pictures hold still.
class HeldDelays final : public DelayScheduler {
public:
    struct Item : Handle {
        void cancel() override {}
    };
    // The callback is dropped here, so it can't run later, yet the caller still gets a handle on
    // which cancel() can be called.
    std::shared_ptr<Handle> schedule(double, std::function<void()>) override { return std::make_shared<Item>(); }
};

// Runs the event loop until the condition holds, for at most five seconds. A timeout only logs a
// warning, so the picture is still taken in whatever state the widget has reached.
void waitFor(const std::function<bool()>& condition)
{
    if (!QTest::qWaitFor(condition, 5000))
        qWarning("the history gallery waited in vain");
}

// Polls the task and ignores its result. A temporary task in the call lives until the whole
// statement ends, so the reference stays valid while waiting.
template <typename T> void wait(QCoro::Task<T>&& task)
{
    waitFor([&] { return task.isReady(); });
}

/// The pictures' "now", a fixed moment in the past: the day headings read
/// the same on any day the gallery runs.
const QDateTime kHistoryNow(QDate(2024, 5, 2), QTime(10, 0), QTimeZone::systemTimeZone());

// addDictation picks from these with index % 6, so the number of entries and that 6 must change
// together.
const char* const kTexts[] = {
    "Remind me to send the quarterly numbers to Dana before Friday, and ask whether the forecast for the "
    "second half still holds after the new pricing.",
    "The build is green again; the flaky window test now waits for the surface.",
    "Draft: thanks for the quick turnaround on the contract review.",
    "Pick up oat milk, coffee beans and a birthday card.",
    "Let's move the design review to Thursday afternoon so that the numbers are in.",
    "",
};

struct HistoryWorld {
    HistoryWorld(int dictations)
    {
        database->open();
        for (int i = 0; i < dictations; ++i)
            addDictation(i);
    }
    void addDictation(int index, const QString& text = {})
    {
        // Newest first, seven hours apart, the newest an hour before "now".
        const QDateTime when = kHistoryNow.addSecs(-3600 - qint64(index) * 7 * 3600);
        // The time in seconds names the folder, so two recordings need different times. Indices 0,
        // 1 and 2 fall at 09:00 and 02:00 on 2 May and 19:00 on 1 May; nine recordings spread over
        // three days as 2, 3 and 4.
        const QString folder = QDir(recordings).filePath(QString::number(when.toSecsSinceEpoch()));
        QDir().mkpath(folder);
        RecordingMetadata metadata;
        metadata.datetime = formatRecordingDate(when);
        metadata.result = text.isEmpty() ? QString::fromUtf8(kTexts[index % 6]) : text;
        metadata.rawResult = metadata.result;
        metadata.kind = RecordingKind::dictation;
        writer.write(folder, metadata);
        const auto row = metadata.makeTableRow(std::nullopt, QFileInfo(folder).fileName(), false);
        repository.saveRecording(row, {row.id, folder});
    }
    // The world must outlive the returned view, which works on its members. The clock is set
    // before the view is shown; then the first search is waited for, so callers get a filled page.
    std::unique_ptr<HistoryListView> page()
    {
        HistoryPageController::Dependencies controller{*history, playback, clipboard, bus, delays, {}};
        auto view = std::make_unique<HistoryListView>(
            HistoryListView::Dependencies{controller, {*history, playback, clipboard, delays}});
        view->list()->setClock([] { return kHistoryNow; });
        view->resize(620, 560);
        view->show();
        waitFor([&] { return !view->controller().isSearching(); });
        QTest::qWait(30);
        return view;
    }

    // Order matters: initialisers below use members above, such as the database path taken from
    // folder. Destruction runs the other way, so the database is gone before the temporary
    // directory is removed.
    QTemporaryDir folder;
    QString recordings = folder.filePath(QStringLiteral("recordings"));
    std::unique_ptr<DatabaseManager> database =
        std::make_unique<DatabaseManager>(folder.filePath(QStringLiteral("db/velmorandine.sqlite")));
    NotificationCenter bus;
    RecordingRepository repository{*database, &bus};
    RecordingMetadataWriter writer;
    std::unique_ptr<HistoryManager> history = std::make_unique<HistoryManager>(repository, bus, writer, recordings);
    ScriptedAudioPlayback player;
    RecordingPlaybackManager playback{player};
    NoClipboard clipboard;
    HeldDelays delays;
};

// Shares the time evenly among the pieces: 75.9 to 84 with three pieces gives steps of 2.7, so
// they start at 75.9, 78.6 and 81.3. Texts are joined without a separator, so later pieces bring
// their own leading space.
HistorySegment block(float start, float end, qint64 speaker, QStringList pieces)
{
    HistorySegment segment;
    segment.id = QUuid::createUuid();
    segment.start = start;
    segment.end = end;
    segment.speaker = speaker;
    const float step = (end - start) / float(pieces.size());
    for (int i = 0; i < pieces.size(); ++i) {
        RecordingSegment piece;
        piece.text = pieces[i];
        piece.start = start + step * float(i);
        piece.end = start + step * float(i + 1);
        piece.speaker = speaker;
        segment.segments.push_back(piece);
        segment.text += pieces[i];
    }
    return segment;
}

} // namespace

void shootHistory(const HistoryShootFunction& shoot, ColorScheme)
{
    {
        HistoryWorld world(9);
        auto page = world.page();
        shoot("history-page", "days", *page);
        // The page's debounce waits on held delays here: the store searches directly.
        page->controller().setSearchText(QStringLiteral("the"));
        wait(world.history->search(QStringLiteral("the"), true));
        ExpandingSearchField* field = page->searchField();
        field->setText(QStringLiteral("the"));
        // Shot once the field has grown to its width and its spring is at rest.
        waitFor([field] {
            // Looked up again on each poll, so an animation created after the wait began is
            // counted too.
            const auto springs = field->findChildren<QAbstractAnimation*>();
            return field->isExpanded() && field->width() == field->expandedWidth() &&
                   std::none_of(springs.begin(), springs.end(), [](const QAbstractAnimation* spring) {
                       return spring->state() == QAbstractAnimation::Running;
                   });
        });
        shoot("history-page", "searching", *page);

        page->controller().setSearchText(QString());
        wait(world.history->search(QString(), true));
        world.history->selectRecording(world.history->allGroupedRecordings().value(1));
        QTest::qWait(400);
        shoot("history-page", "row-open", *page);
        world.history->clearSelection();
        const auto all = world.history->allGroupedRecordings();
        world.history->toggleSelection(all.value(0));
        world.history->toggleSelection(all.value(2));
        QTest::qWait(50);
        shoot("history-page", "two-selected", *page);
        // Select-all mode is entered first and the rows are then excluded one by one: the mode
        // stays on while nothing is left selected.
        wait(world.history->enterSelectAllMode(QString()));
        for (const auto& row : all)
            world.history->toggleSelectAllExclusion(row);
        QTest::qWait(50);
        shoot("history-page", "select-all-none-left", *page);
        world.history->clearSelection();
    }
    {
        HistoryWorld world(0);
        auto page = world.page();
        shoot("history-page", "empty", *page);
    }
    {
        HistoryWorld world(0);
        QString longText;
        for (int i = 0; i < 40; ++i)
            longText += QStringLiteral("This is sentence %1 of a long recording that fills the reading view. ").arg(i);
        world.addDictation(0, longText);
        auto page = world.page();
        const Recording recording = world.history->allGroupedRecordings().value(0);
        world.history->selectRecording(recording);
        world.history->setFullScreenRecording(recording);
        QTest::qWait(50);
        shoot("history-page", "reading-view", *page);
    }
    {
        HistoryWorld world(0);
        Recording recording;
        recording.id = QUuid::createUuid();
        recording.metadata = std::make_shared<RecordingMetadata>();
        // Only number 1 gets a name; the first and third blocks below carry 0 and 2, which have no
        // entry.
        recording.metadata->speakers = {{QStringLiteral("Dana"), 1}};
        // The starts lie at zero, past a minute and past an hour: 75.9 s is 1 min 15.9 s, and 3725
        // s is 1 h 2 min 5 s.
        std::vector<HistorySegment> blocks{
            block(0, 6, 0, {QStringLiteral("Shall we start with the numbers?"), QStringLiteral(" They came in late.")}),
            block(75.9f, 84, 1,
                  {QStringLiteral("Yes, the forecast holds."), QStringLiteral(" Pricing helped."),
                   QStringLiteral(" Churn is down.")}),
            block(3725, 3731, 2, {QStringLiteral("One last thing before we go.")}),
        };
        QWidget frame;
        frame.resize(520, 320);
        // The frame is the view's parent and deletes it.
        auto* view = new RecordingSegmentView(recording, blocks, false, world.playback, *world.history, &frame);
        view->setGeometry(10, 10, 500, 300);
        frame.show();
        shoot("segment-view", "still", frame);
    }
}

} // namespace velm::gallery
