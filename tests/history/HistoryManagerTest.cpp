/*
 * Exercises the history manager against a real SQLite file and real recording folders in a
 * temporary directory: paging, searching, following saves, deleting, editing metadata, filtering
 * meetings and moving the recordings folder. The fixture's helpers write a folder and its row
 * together, a test then calls the manager or posts a notification, and the outcome is checked in
 * the manager's lists, the table and the disk. The manager works in coroutines and reacts to
 * notifications later, so tests wait for a condition before checking it. Several tests stall the
 * database or a write on purpose to fix the order in which overlapping operations finish.
 */
#include "history/HistoryManager.h"
#include "history/RecordingMetadataWriter.h"

#include "database/DatabaseManager.h"
#include "database/DatabaseQueue.h"
#include "database/RecordingRepository.h"
#include "support/EventLoop.h"
#include "support/TaskOutcome.h"
#include "support/TempDir.h"
#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QTimeZone>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include <array>
#include <future>
#include <optional>

namespace velm {
namespace {

// Waits until the task is done, for at most 20 seconds. The assertion returns from this helper
// alone, so after a timeout the test is marked failed but its next lines still run.
template <typename T> void await(QCoro::Task<T>&& task)
{
    ASSERT_TRUE(test::waitUntil([&] { return task.isReady(); }, 20000));
}

// Members are destroyed in reverse order of declaration: the manager goes first, while the
// repositories, the notification center, the writer and the temporary folder it was built on still
// exist. Add anything the manager depends on above it.
class HistoryManagerTest : public ::testing::Test {
protected:
    // Lets work the test set off finish before the members are destroyed; a manager that stays
    // busy is reported as a failure.
    void TearDown() override
    {
        EXPECT_TRUE(test::waitUntil([&] { return !m_history.isBusy(); }));
    }
    // The manager is built together with the fixture, so it already exists when the database is
    // opened here.
    void SetUp() override { ASSERT_TRUE(m_database.open()); }

    /// A dictation folder with meta.json and its row, `minutes` after a base time.
    RecordingTable addDictation(int minutes, const QString& text = "plain words",
                                const QString& kind = RecordingKindText::dictation,
                                const std::function<void(RecordingMetadata&)>& adjust = {})
    {
        // The base time is 2024-05-01 08:00 UTC, 1714550400 in epoch seconds, and the seconds name
        // the folder: minute 0 gives "1714550400", minute 1 "1714550460". Two recordings of the
        // same minute would share a folder, so a test gives each its own minute.
        const QDateTime when = QDateTime(QDate(2024, 5, 1), QTime(8, 0), QTimeZone::utc()).addSecs(minutes * 60);
        const QString folder = QDir(m_recordings).filePath(QString::number(when.toSecsSinceEpoch()));
        QDir().mkpath(folder);
        RecordingMetadata metadata;
        metadata.datetime = formatRecordingDate(when);
        metadata.rawResult = text;
        metadata.kind = recordingKindFromText(kind);
        // Runs before both the file and the row are made from the metadata, so the two agree on
        // whatever it changes.
        if (adjust)
            adjust(metadata);
        m_writer.write(folder, metadata);
        const auto row = metadata.makeTableRow(std::nullopt, QFileInfo(folder).fileName(), false);
        return *(m_quiet ? m_quietRepository : m_repository).saveRecording(row, {row.id, folder});
    }
    RecordingTable addMeeting(int minutes, const QStringList& attendees = {})
    {
        return addDictation(minutes, "meeting words", RecordingKindText::meeting,
                            [&](RecordingMetadata& metadata) { metadata.attendees = attendees; });
    }
    // A set hides duplicates. Tests that compare its size with the size of the list are checking
    // that no recording is listed twice.
    QSet<QUuid> ids() const
    {
        QSet<QUuid> set;
        for (const auto& recording : m_history.recordings())
            set.insert(recording.id);
        return set;
    }

    test::TempDir m_dir;
    QString m_recordings = m_dir.filePath("recordings");
    DatabaseManager m_database{m_dir.filePath("db/velmorandine.sqlite")};
    NotificationCenter m_center;
    RecordingRepository m_repository{m_database, &m_center};
    /// Saves announce nothing while `m_quiet`: the rows no list has heard of.
    RecordingRepository m_quietRepository{m_database, nullptr};
    bool m_quiet = false;
    RecordingMetadataWriter m_writer;
    // Given a fixed path here; some tests build a second manager with a function instead, which
    // lets the folder change while the manager lives.
    HistoryManager m_history{m_repository, m_center, m_writer, m_recordings};
};

TEST_F(HistoryManagerTest, PagesAndSearch)
{
    // Every tenth dictation, from 0 to 240, says "budget review", which makes 25 matches among
    // 250.
    for (int i = 0; i < 250; ++i)
        addDictation(i, i % 10 == 0 ? "budget review" : "plain words");
    // Contains "budget" too, but it is a meeting. The totals of 250 and 25 below, not 251 and 26,
    // show that the dictation list leaves meetings out.
    addDictation(500, "budget meeting", RecordingKindText::meeting);

    await(m_history.search("", true));
    EXPECT_EQ(m_history.recordings().size(), 100);
    EXPECT_EQ(m_history.currentOffset(), 100);
    EXPECT_TRUE(m_history.hasMore());
    // The first page holds 100 rows, and one further call brings the remaining 150.
    await(m_history.loadNextPage());
    EXPECT_EQ(m_history.recordings().size(), 250);
    EXPECT_FALSE(m_history.hasMore());
    EXPECT_EQ(ids().size(), 250);

    // Capitalised on purpose: the stored text is lower case, so the search has to ignore case to
    // find the 25.
    await(m_history.search("Budget", false));
    EXPECT_EQ(m_history.recordings().size(), 25);
    EXPECT_FALSE(m_history.hasMore());
    await(m_history.loadRecentRecordings(5));
    EXPECT_EQ(m_history.recentRecordings().size(), 5);
}

TEST_F(HistoryManagerTest, TheListFollowsTheDatabaseAndAnEmptySearchSaysSo)
{
    const RecordingTable first = addDictation(1, "budget review");
    await(m_history.search("budget", true));
    ASSERT_EQ(ids(), QSet<QUuid>{first.id});

    // No match: nothing is listed, not the previous result.
    await(m_history.search("nothing matches this", false));
    EXPECT_TRUE(m_history.recordings().isEmpty());
    EXPECT_TRUE(m_history.groupedRecordings().isEmpty());

    // The open list takes a row saved without any "recordingSaved" (as a
    // folder sync writes it)...
    await(m_history.search("", false));
    ASSERT_EQ(ids(), QSet<QUuid>{first.id});
    // Nothing is posted by hand here. The repository was given the notification center, and its
    // own announcement of the saved row is what the list must react to.
    const RecordingTable second = addDictation(2, "new words");
    EXPECT_TRUE(test::waitUntil([&] { return ids() == QSet<QUuid>{first.id, second.id}; }));

    // ...and drops one whose row went, as a cancelled dictation's does.
    m_database.queue()->write([&](SqlConnection& db) { RecordingRepository::deleteRecordingRow(second.id, db); });
    m_center.post(notifications::DBRecordingUpdate);
    EXPECT_TRUE(test::waitUntil([&] { return ids() == QSet<QUuid>{first.id}; }));
    m_database.queue()->write([&](SqlConnection& db) { RecordingRepository::deleteRecordingRow(first.id, db); });
    m_center.post(notifications::DBRecordingUpdate);
    EXPECT_TRUE(test::waitUntil([&] { return m_history.recordings().isEmpty(); }));
    EXPECT_TRUE(m_history.groupedRecordings().isEmpty());
}

TEST_F(HistoryManagerTest, AListNobodyAskedForIsNotReadOnEachSaveAndIsWholeWhenAskedFor)
{
    int saves = 0;
    int updates = 0;
    // The two counters tell when both announcements have been handled, the manager's own signal
    // for the saved folder and the repository's update for the row.
    QObject::connect(&m_history, &HistoryManager::metadataSaved, [&saves] { ++saves; });
    m_center.addObserver(notifications::DBRecordingUpdate, nullptr, [&updates](const Notification&) { ++updates; });

    // A dictation saved while no window shows the list: its row is written
    // and announced both ways, and the list stays unread.
    const RecordingTable first = addDictation(1, "first words");
    m_center.post(notifications::recordingSaved, QDir(m_recordings).filePath(first.folderName));
    // Waiting until the manager is idle matters: a list read started by mistake would have ended
    // by then and would show up in the empty checks below.
    ASSERT_TRUE(test::waitUntil([&] { return saves == 1 && updates >= 1 && !m_history.isBusy(); }));
    EXPECT_TRUE(m_history.recordings().isEmpty());
    EXPECT_TRUE(m_history.groupedRecordings().isEmpty());

    // Asked for, it holds what was saved before...
    const RecordingTable second = addDictation(2, "second words");
    await(m_history.search("", true));
    EXPECT_EQ(ids(), (QSet<QUuid>{first.id, second.id}));
    // ...and follows every save from then on, announced either way.
    const RecordingTable third = addDictation(3, "third words");
    m_center.post(notifications::recordingSaved, QDir(m_recordings).filePath(third.folderName));
    EXPECT_TRUE(test::waitUntil([&] { return ids() == QSet<QUuid>{first.id, second.id, third.id}; }));
    m_database.queue()->write([&](SqlConnection& db) { RecordingRepository::deleteRecordingRow(second.id, db); });
    m_center.post(notifications::DBRecordingUpdate);
    EXPECT_TRUE(test::waitUntil([&] { return ids() == QSet<QUuid>{first.id, third.id}; }));
}

TEST_F(HistoryManagerTest, SavingAListedRecordingDoesNotSkipRowsOnTheNextPage)
{
    for (int i = 0; i < 150; ++i)
        addDictation(i);
    await(m_history.search("", true));
    ASSERT_EQ(m_history.currentOffset(), 100);

    // A dictation saved again with its language-model result.
    const Recording listed = m_history.recordings().at(3);
    m_center.post(notifications::recordingSaved, listed.folderPath);
    ASSERT_TRUE(test::waitUntil([&] { return m_history.recordings().first().id == listed.id; }));
    // The saved recording moved to the front without adding a row, so the offset must stay at 100.
    // Were it counted as new, the offset would be 101 and the next page would skip a row.
    EXPECT_EQ(m_history.currentOffset(), 100);
    EXPECT_EQ(m_history.recordings().size(), 100);

    // A new dictation arrives while the list is open.
    const auto fresh = addDictation(1000);
    m_center.post(notifications::recordingSaved, QDir(m_recordings).filePath(fresh.folderName));
    ASSERT_TRUE(test::waitUntil([&] { return m_history.recordings().first().id == fresh.id; }));
    // The save's own insert or the database's reload of the shown rows may
    // come last: either way the next page starts right after what is listed.
    EXPECT_EQ(m_history.currentOffset(), m_history.recordings().size());

    await(m_history.loadNextPage());
    // 150 recordings and the new one: the set shows that none was skipped, and the equal list size
    // that none came twice.
    EXPECT_EQ(ids().size(), 151);
    EXPECT_EQ(m_history.recordings().size(), 151);
}

TEST_F(HistoryManagerTest, DeleteRemovesFilesFirstAndKeepsTheRowWhenThatFails)
{
    addDictation(0);
    addDictation(1);
    await(m_history.search("", true));
    ASSERT_EQ(m_history.recordings().size(), 2);
    const Recording victim = m_history.recordings().first();
    // Gives the folder a file beside meta.json, so the remover below can delete a part of it and
    // still fail.
    QFile audio(QDir(victim.folderPath).filePath("output.wav"));
    ASSERT_TRUE(audio.open(QIODevice::WriteOnly));
    audio.close();

    QStringList failures;
    QObject::connect(&m_history, &HistoryManager::deletionFailed, [&](const QString& m) { failures << m; });
    // Stands in for a removal that breaks off halfway. What counts for the manager is the returned
    // false, not which files are left.
    m_history.setFolderRemover([](const QString& folder) {
        QFile::remove(QDir(folder).filePath("output.wav")); // part of the files go
        return false;
    });
    // Starts as true, so the false expected below can only come from the call's result.
    bool deleted = true;
    // A coroutine lambda reaches its captures through the lambda object, not through a copy in the
    // coroutine. It is therefore kept in a named variable that lives until the awaited task has
    // finished.
    auto attempt = [&]() -> QCoro::Task<void> { deleted = co_await m_history.deleteRecording(victim); };
    await(attempt());
    EXPECT_FALSE(deleted);
    EXPECT_EQ(failures.size(), 1);
    EXPECT_EQ(m_history.recordings().size(), 2);
    // Files are removed before the row, so a failed removal leaves the row and the list entry in
    // place and the user can try again.
    EXPECT_EQ(m_database.queue()->read([](SqlConnection& db) { return RecordingRepository::count({}, db); }), 2);

    m_history.setFolderRemover([](const QString& folder) { return QDir(folder).removeRecursively(); });
    // The second attempt works on a folder whose audio file is already gone, and must still
    // complete.
    await(attempt());
    EXPECT_TRUE(deleted);
    EXPECT_FALSE(QFileInfo::exists(victim.folderPath));
    EXPECT_EQ(m_history.recordings().size(), 1);
    EXPECT_EQ(m_database.queue()->read([](SqlConnection& db) { return RecordingRepository::count({}, db); }), 1);
}

} // namespace
} // namespace velm

namespace velm {
namespace {

TEST_F(HistoryManagerTest, SelectAllDeletionSparesMeetingsRecordingsInProgressAndExcludedFolders)
{
    const auto kept = addDictation(0);
    const auto removed = addDictation(1);
    const auto inProgress = addDictation(2);
    const auto meeting = addDictation(3, "meeting words", RecordingKindText::meeting);
    // Folders the database does not know.
    const QString damagedMeeting = QDir(m_recordings).filePath("1714550000");
    const QString pendingFirstSave = QDir(m_recordings).filePath("1714550100");
    const QString strayDictation = QDir(m_recordings).filePath("1714550200");
    QDir().mkpath(damagedMeeting);
    // Stays without a meta.json, like a recording whose first save has not happened yet; it must
    // survive the deletion.
    QDir().mkpath(pendingFirstSave);
    QFile damaged(QDir(damagedMeeting).filePath("meta.json"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    // Cannot be parsed as JSON, yet still says that it was a meeting. Such a folder must be kept
    // rather than swept away as a leftover dictation.
    damaged.write("{\"kind\": \"meeting\", broken");
    damaged.close();
    QDir().mkpath(strayDictation);
    // Default metadata is readable and does not name a meeting, so this folder is the one unknown
    // to the database that may be deleted.
    m_writer.write(strayDictation, RecordingMetadata{});

    const QString inProgressFolder = QDir(m_recordings).filePath(inProgress.folderName);
    m_history.setActiveRecordingFolders([inProgressFolder] { return QStringList{inProgressFolder}; });
    // A value the call cannot give as a count, so a result that was never assigned would be
    // noticed.
    qint64 count = -1;
    auto run = [&]() -> QCoro::Task<void> {
        QSet<QString> excluded;
        // Exclusions are folder names, not full paths, unlike the active folders above.
        excluded.insert(kept.folderName);
        count = co_await m_history.deleteSelectAll(QString(), excluded);
    };
    await(run());
    // Two folders disappear, the removed dictation's and the stray one, but the stray one has no
    // row and is not counted.
    EXPECT_EQ(count, 1);
    for (const auto& name : {kept.folderName, inProgress.folderName, meeting.folderName})
        EXPECT_TRUE(QFileInfo::exists(QDir(m_recordings).filePath(name))) << name.toStdString();
    EXPECT_FALSE(QFileInfo::exists(QDir(m_recordings).filePath(removed.folderName)));
    EXPECT_TRUE(QFileInfo::exists(damagedMeeting));
    EXPECT_TRUE(QFileInfo::exists(pendingFirstSave));
    EXPECT_FALSE(QFileInfo::exists(strayDictation));
}

} // namespace
} // namespace velm

namespace velm {
namespace {

TEST_F(HistoryManagerTest, MetadataEditsAreSavedOrReported)
{
    const auto meeting = addDictation(0, "words", RecordingKindText::meeting);
    const QString folder = QDir(m_recordings).filePath(meeting.folderName);
    int saved = 0;
    m_center.addObserver(notifications::recordingSaved, nullptr, [&](const Notification&) { ++saved; });
    QStringList failures;
    QObject::connect(&m_history, &HistoryManager::metadataUpdateFailed,
                     [&](const QString&, const QString& message) { failures << message; });
    bool ok = false;
    // The path is taken by value: a coroutine keeps its own copy of such a parameter, where a
    // reference could dangle once the call suspends.
    auto edit = [&](QString path) -> QCoro::Task<void> {
        ok = co_await m_history.updateMetadata(path, [](RecordingMetadata& m) { m.title = "Renamed"; });
    };
    await(edit(folder));
    EXPECT_TRUE(ok);
    EXPECT_EQ(RecordingMetadataWriter::read(folder).title, "Renamed");
    const auto row = m_database.queue()->read(
        [&](SqlConnection& db) { return RecordingRepository::fetchRecording(meeting.folderName, db); });
    EXPECT_EQ(row->title, "Renamed");
    // The same id shows that the edit updated the existing row instead of putting a new one in its
    // place.
    EXPECT_EQ(row->id, meeting.id);
    // The notification may arrive after the task is done, so it is waited for rather than checked
    // at once.
    EXPECT_TRUE(test::waitUntil([&] { return saved == 1; }));

    // Without its file the edit has nothing to change: it must fail with one report, not write a
    // new file that holds just a title.
    QFile::remove(QDir(folder).filePath("meta.json"));
    await(edit(folder));
    EXPECT_FALSE(ok);
    EXPECT_EQ(failures.size(), 1);
    // Gives a wrongly sent notification time to arrive, since its absence cannot be waited for.
    test::spinFor(50);
    EXPECT_EQ(saved, 1);
}

/// Holds the database's worker until released: a row save that takes long.
class HeldDatabase {
public:
    explicit HeldDatabase(DatabaseQueue& queue)
    {
        std::shared_future<void> released = m_release.get_future().share();
        // The lambda is a temporary, gone after this statement while its coroutine is still
        // suspended. The queue and the future are therefore parameters, which live in the
        // coroutine, and not captures.
        m_holding.emplace([](DatabaseQueue& queue, std::shared_future<void> released) -> QCoro::Task<void> {
            // The queue does its work one job at a time, so whatever is queued after this write
            // waits until the promise is fulfilled. The future is captured by value and does not
            // depend on this object.
            auto holding = queue.writeAsync([released](SqlConnection&) { released.wait(); });
            co_await holding;
        }(queue, released));
    }
    // A failed assertion leaves the test early; releasing here keeps the database worker from
    // staying blocked while the fixture shuts down.
    ~HeldDatabase() { release(); }
    void release()
    {
        // Setting a promise twice throws, and the destructor calls this again after a test has
        // released by hand.
        if (!m_released)
            m_release.set_value();
        m_released = true;
    }

private:
    std::promise<void> m_release;
    bool m_released = false;
    std::optional<QCoro::Task<void>> m_holding;
};

TEST_F(HistoryManagerTest, AnotherMeetingOpensWhileAnEditsRowIsSaved)
{
    const auto edited = addDictation(0, "words", RecordingKindText::meeting);
    const auto other = addDictation(5, "other words", RecordingKindText::meeting);
    const QString editedFolder = QDir(m_recordings).filePath(edited.folderName);
    // Empty until the edit has ended, which keeps "still running" apart from "failed".
    std::optional<bool> ok;
    auto edit = [&]() -> QCoro::Task<void> {
        ok = co_await m_history.updateMetadata(editedFolder, [](RecordingMetadata& m) { m.title = "Renamed"; });
    };
    // Must come before the edit starts, so that the edit's row save is queued behind the held
    // write.
    HeldDatabase held(*m_database.queue());
    auto editing = edit();
    // The new title is in the file while the row cannot be saved yet, which puts the edit exactly
    // between its two steps.
    ASSERT_TRUE(test::waitUntil([&] { return RecordingMetadataWriter::read(editedFolder).title == "Renamed"; }));

    // The edited meeting's row waits for the database; the other's file does not.
    Recording entry = Recording::fromFolder(QDir(m_recordings).filePath(other.folderName));
    // Empty metadata marked as not loaded makes loadFullMetadata read the file instead of
    // returning what the entry already holds.
    entry.metadata = std::make_shared<RecordingMetadata>();
    entry.fullMetadataLoaded = false;
    auto loading = m_history.loadFullMetadata(entry);
    ASSERT_TRUE(test::waitUntil([&] { return loading.isReady(); }));
    // The edit is still pending, so the other meeting was opened without waiting for the database.
    EXPECT_FALSE(ok.has_value());

    held.release();
    ASSERT_TRUE(test::waitUntil([&] { return ok.has_value(); }));
    EXPECT_TRUE(*ok);
    const auto row = m_database.queue()->read(
        [&](SqlConnection& db) { return RecordingRepository::fetchRecording(edited.folderName, db); });
    ASSERT_TRUE(row);
    EXPECT_EQ(row->title, "Renamed");
}

TEST_F(HistoryManagerTest, AMeetingOpensBesideAnotherMeetingsWriteAndAfterItsOwn)
{
    const auto edited = addDictation(0, "words", RecordingKindText::meeting);
    const auto other = addDictation(5, "other words", RecordingKindText::meeting);
    const QString editedFolder = QDir(m_recordings).filePath(edited.folderName);
    // If an assertion ends the test early, destroying the promise also makes the shared future
    // ready, so the waiting edit is not left blocked.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::optional<bool> ok;
    auto edit = [&]() -> QCoro::Task<void> {
        ok = co_await m_history.updateMetadata(editedFolder, [released](RecordingMetadata& m) {
            // Holds the edit in the middle of its file update. The change has to run on another
            // thread than the test's: here it would wait for a release that comes further down on
            // the same thread.
            released.wait();
            m.title = "Renamed";
        });
    };
    auto editing = edit();
    const auto opening = [&](const QString& folderName) {
        Recording entry = Recording::fromFolder(QDir(m_recordings).filePath(folderName));
        entry.metadata = std::make_shared<RecordingMetadata>();
        entry.fullMetadataLoaded = false;
        return m_history.loadFullMetadata(entry);
    };
    // Both are started while the edit is held. The other meeting must open at once, the edited one
    // only after its write, so the waiting is per folder and not for the manager as a whole.
    auto otherLoading = opening(other.folderName);
    auto sameLoading = opening(edited.folderName);
    ASSERT_TRUE(test::waitUntil([&] { return otherLoading.isReady(); }));
    EXPECT_FALSE(sameLoading.isReady());
    release.set_value();
    ASSERT_TRUE(test::waitUntil([&] { return ok.has_value() && sameLoading.isReady(); }));
    EXPECT_TRUE(*ok);
    const Recording reopened = test::waitForValue(std::move(sameLoading));
    ASSERT_TRUE(reopened.metadata);
    // The new title proves that the load read the file after the write and did not just finish
    // late with the old content.
    EXPECT_EQ(reopened.metadata->title, "Renamed");
}

TEST_F(HistoryManagerTest, ARowSavedLateDoesNotComeBackAfterItsDelete)
{
    const auto meeting = addDictation(0, "words", RecordingKindText::meeting);
    const QString folder = QDir(m_recordings).filePath(meeting.folderName);
    std::optional<bool> ok;
    auto edit = [&]() -> QCoro::Task<void> {
        ok = co_await m_history.updateMetadata(folder, [](RecordingMetadata& m) { m.title = "Renamed"; });
    };
    std::optional<bool> deleted;
    auto remove = [&]() -> QCoro::Task<void> { deleted = co_await m_history.deleteRecording(folder); };
    // Keeps the edit's row save in the queue while the delete overtakes it on disk, the order in
    // which a late save could bring the row back.
    HeldDatabase held(*m_database.queue());
    auto editing = edit();
    ASSERT_TRUE(test::waitUntil([&] { return RecordingMetadataWriter::read(folder).title == "Renamed"; }));
    auto removing = remove();
    // The folder can go while the database is still held, because a delete removes the files
    // before the row.
    ASSERT_TRUE(test::waitUntil([&] { return !QFileInfo::exists(folder); }));
    held.release();
    // Just the end of the edit is awaited, not its success: its folder vanished underway, and this
    // test makes no claim about that result.
    ASSERT_TRUE(test::waitUntil([&] { return ok.has_value() && deleted.has_value(); }));
    EXPECT_TRUE(*deleted);
    const auto row = m_database.queue()->read(
        [&](SqlConnection& db) { return RecordingRepository::fetchRecording(meeting.folderName, db); });
    EXPECT_FALSE(row.has_value());
}

} // namespace
} // namespace velm

namespace velm {
namespace {

TEST_F(HistoryManagerTest, MeetingsListPagesAndLeavesOutTheMeetingInProgress)
{
    for (int i = 0; i < 120; ++i)
        addMeeting(i);
    // Later than the meetings, so these five would head the list if dictations were let in.
    for (int i = 0; i < 5; ++i)
        addDictation(200 + i);
    EXPECT_FALSE(m_history.meetingRecordingsLoaded());

    await(m_history.setMeetingFilters({}));
    EXPECT_TRUE(m_history.meetingRecordingsLoaded());
    EXPECT_EQ(m_history.meetingRecordings().size(), 100);
    EXPECT_EQ(m_history.meetingOffset(), 100);
    EXPECT_TRUE(m_history.meetingHasMore());
    await(m_history.loadMoreMeetings());
    EXPECT_EQ(m_history.meetingRecordings().size(), 120);
    EXPECT_FALSE(m_history.meetingHasMore());
    // Adds up the groups to show that grouping neither loses a meeting nor repeats one.
    qsizetype grouped = 0;
    for (const auto& group : m_history.meetingGroupedRecordings())
        grouped += group.recordings.size();
    EXPECT_EQ(grouped, 120);
    // With nothing left to read, another call must change nothing.
    await(m_history.loadMoreMeetings());
    EXPECT_EQ(m_history.meetingRecordings().size(), 120);

    // The newest meeting is being recorded: not listed, its row still counted.
    const QString newest = m_history.meetingRecordings().first().folderPath;
    std::optional<QString> inProgress = newest;
    // The function reads the local variable each time it is called, so changing inProgress later
    // needs no further call to the manager.
    m_history.setMeetingInProgressFolder([&] { return inProgress; });
    await(m_history.reloadMeetings());
    // The first page reads 100 rows and hides one, leaving 99. The offset counts rows read, not
    // rows shown; at 99 the next page would read the last row again.
    EXPECT_EQ(m_history.meetingRecordings().size(), 99);
    EXPECT_EQ(m_history.meetingOffset(), 100);
    EXPECT_NE(m_history.meetingRecordings().first().folderPath, newest);
    // Changes nothing in the list by itself; the newest meeting comes back with the reload that
    // the save below sets off.
    inProgress.reset();

    // Any save, a dictation too, starts the meetings list over (the
    // dictation list, open as well, takes the dictation).
    await(m_history.search("", true));
    const auto fresh = addDictation(900);
    m_center.post(notifications::recordingSaved, QDir(m_recordings).filePath(fresh.folderName));
    ASSERT_TRUE(test::waitUntil([&] {
        return !m_history.meetingIsLoadingMore() && m_history.meetingRecordings().first().folderPath == newest &&
               !m_history.recordings().isEmpty() && m_history.recordings().first().id == fresh.id;
    }));
    // 100 and not the 121 an added entry could suggest: the list was read again from its first
    // page.
    EXPECT_EQ(m_history.meetingRecordings().size(), 100);
}

TEST_F(HistoryManagerTest, MeetingFiltersCombineSearchTextAndControls)
{
    const QDateTime now(QDate(2024, 6, 1), QTime(12, 0), QTimeZone::utc());
    RecordingFilters controls;
    controls.searchText = "attendee:anna budget after:2024-01-01";
    controls.attendees = {"Ben"};
    controls.dateRange = DateRangeFilter::last7Days;
    // The time and the zone are passed in, so the result does not depend on the clock or the place
    // where the test runs.
    const auto effective = HistoryManager::effectiveMeetingFilters(controls, now, QTimeZone::utc());
    EXPECT_EQ(effective.kind, RecordingKindText::meeting);
    // The attendee typed in the search text comes first, then the one from the control; neither
    // replaces the other. The typed part is also taken out of the text, so it is not searched for
    // as a word.
    EXPECT_EQ(effective.attendees, (QStringList{"anna", "Ben"}));
    EXPECT_TRUE(effective.searchText.contains("budget"));
    EXPECT_FALSE(effective.searchText.contains("anna"));
    EXPECT_EQ(effective.dateRange, DateRangeFilter::last7Days);
    EXPECT_TRUE(effective.after.has_value());

    addMeeting(1, {"anna"});
    addMeeting(2, {"Ben"});
    const auto carl = addMeeting(3, {"Carl"});
    RecordingFilters byAttendee;
    byAttendee.attendees = {"Carl"};
    await(m_history.setMeetingFilters(byAttendee));
    ASSERT_EQ(m_history.meetingRecordings().size(), 1);
    EXPECT_EQ(QFileInfo(m_history.meetingRecordings().first().folderPath).fileName(), carl.folderName);
    EXPECT_EQ(m_history.currentMeetingFilters().attendees, QStringList{"Carl"});
}

TEST_F(HistoryManagerTest, ReadsAnsweredAfterTheManagerIsGoneTouchNothing)
{
    addDictation(1);
    addMeeting(2);
    // The manager goes (its owner quits) while its reads are with the database.
    auto asked = std::make_shared<int>(0);
    auto gone = std::make_unique<HistoryManager>(m_repository, m_center, m_writer, [asked] {
        ++*asked;
        return QString();
    });
    // The tasks are started and kept, not awaited, so their reads are still under way when the
    // manager is destroyed.
    auto recent = gone->loadRecentRecordings(5);
    auto page = gone->search(QString(), true);
    // A page of meetings asked for again while the first is read.
    auto meetings = gone->reloadMeetings();
    auto meetingsAgain = gone->reloadMeetings();
    auto counted = gone->enterSelectAllMode(QString());
    gone.reset();
    // The queue is serial: once a later read is answered, the earlier
    // answers have been handed back.
    auto later = m_database.queue()->readAsync([](SqlConnection&) { return 1; });
    bool answered = false;
    // The lambda has no captures, and the variables it refers to belong to the test and outlive
    // the wait below. It therefore does not matter that the lambda and its task are dropped here.
    [](decltype(later)& reading, bool& done) -> QCoro::Task<void> {
        co_await reading;
        done = true;
    }(later, answered);
    // The abandoned calls must still finish; a caller waiting for one of them would otherwise
    // hang.
    ASSERT_TRUE(test::waitUntil([&] {
        return answered && recent.isReady() && page.isReady() && meetings.isReady() && meetingsAgain.isReady() &&
               counted.isReady();
    }));
    EXPECT_EQ(*asked, 0) << "the gone manager was asked for its recordings folder";
}

// Uses no fixture because the fixture opens its database. The list must count as loaded although
// nothing could be read, so that it shows as empty and not as still loading.
TEST(HistoryManagerWithoutDatabaseTest, MeetingsListIsLoadedEmpty)
{
    test::TempDir dir;
    DatabaseManager database{dir.filePath("never-opened.sqlite")};
    NotificationCenter center;
    RecordingRepository repository{database, &center};
    RecordingMetadataWriter writer;
    HistoryManager history{repository, center, writer, dir.filePath("recordings")};
    await(history.setMeetingFilters({}));
    EXPECT_TRUE(history.meetingRecordingsLoaded());
    EXPECT_TRUE(history.meetingRecordings().isEmpty());
    EXPECT_FALSE(history.meetingHasMore());
}

} // namespace
} // namespace velm

namespace velm {
namespace {

TEST_F(HistoryManagerTest, SingleDeleteByFolderAnnouncesTheNameAndTheId)
{
    const auto listed = addDictation(0);
    const auto gone = addDictation(1);
    await(m_history.search("", true));
    await(m_history.loadRecentRecordings(1)); // the newest only: `gone`
    // Saved without a notification (once the list has followed the others): in no list.
    ASSERT_TRUE(test::waitUntil([&] { return !m_history.isBusy(); }));
    m_quiet = true;
    const auto unlisted = addDictation(2);
    m_quiet = false;
    QList<QVariant> willDelete;
    QList<QVariant> deleted;
    m_center.addObserver(notifications::recordingWillDelete, &m_history,
                         [&](const Notification& note) { willDelete << note.object; });
    m_center.addObserver(notifications::recordingDeleted, &m_history,
                         [&](const Notification& note) { deleted << note.object; });
    const auto rows = [&] {
        return m_database.queue()->read([](SqlConnection& db) { return RecordingRepository::count({}, db); });
    };
    const auto folderOf = [&](const RecordingTable& row) { return QDir(m_recordings).filePath(row.folderName); };

    bool result = false;
    auto remove = [&](QString folder) -> QCoro::Task<void> { result = co_await m_history.deleteRecording(folder); };
    // In no list: no id to announce.
    await(remove(folderOf(unlisted)));
    EXPECT_TRUE(result);
    ASSERT_EQ(deleted.size(), 1);
    // Given just a folder that is in none of its lists, the manager has no id to send, so the
    // notification carries an invalid value.
    EXPECT_FALSE(deleted.last().isValid());
    EXPECT_EQ(rows(), 2);
    EXPECT_FALSE(QFileInfo::exists(folderOf(unlisted)));
    // Cleared after each case, so the sizes checked next count that case alone.
    willDelete.clear();
    deleted.clear();

    // In no list, but deleted as a recording (a meeting just finished in its
    // window): announced once, with the recording's own id.
    m_quiet = true;
    const auto finished = addDictation(3);
    m_quiet = false;
    // Just the id and the folder are filled in: the announced id must come from this object, as no
    // list holds the recording.
    Recording finishedRecording;
    finishedRecording.id = finished.id;
    finishedRecording.folderPath = folderOf(finished);
    auto removeRecording = [&](Recording recording) -> QCoro::Task<void> {
        result = co_await m_history.deleteRecording(recording);
    };
    await(removeRecording(finishedRecording));
    EXPECT_TRUE(result);
    ASSERT_EQ(deleted.size(), 1);
    EXPECT_EQ(deleted.last().value<QUuid>(), finished.id);
    EXPECT_EQ(rows(), 2);
    willDelete.clear();
    deleted.clear();

    // Listed in the history: found by its folder, announced with its id.
    await(remove(folderOf(listed)));
    EXPECT_TRUE(result);
    ASSERT_EQ(willDelete.size(), 1);
    // The announcement before a delete carries the folder's name, the one after it the recording's
    // id.
    EXPECT_EQ(willDelete.last().toString(), listed.folderName);
    ASSERT_EQ(deleted.size(), 1);
    EXPECT_EQ(deleted.last().value<QUuid>(), listed.id);
    EXPECT_EQ(m_history.recordings().size(), 1);
    // The offset went down with the removed entry; left at 2, the next page would skip a row.
    EXPECT_EQ(m_history.currentOffset(), 1);

    // A folder already gone is no failure: its row and entries go too.
    ASSERT_TRUE(QDir(folderOf(gone)).removeRecursively());
    await(remove(folderOf(gone)));
    EXPECT_TRUE(result);
    EXPECT_EQ(deleted.last().value<QUuid>(), gone.id);
    EXPECT_TRUE(m_history.recentRecordings().isEmpty());
    EXPECT_EQ(rows(), 0);
    // One for the listed recording and one for this, as the list was not cleared in between.
    EXPECT_EQ(willDelete.size(), 2);
}

} // namespace
} // namespace velm

namespace velm {
namespace {

TEST_F(HistoryManagerTest, AFailedRecentReadKeepsTheListAndSaysSo)
{
    addDictation(0);
    addDictation(1);
    await(m_history.loadRecentRecordings(5));
    ASSERT_EQ(m_history.recentRecordings().size(), 2);
    EXPECT_TRUE(m_history.recentRecordingsReadError().isEmpty());

    // A broken table: the read fails, the list shown stays, the error is told.
    m_database.queue()->write(
        [](SqlConnection& db) { db.execute(QStringLiteral("ALTER TABLE recording RENAME TO recording_broken")); });
    await(m_history.loadRecentRecordings(5));
    EXPECT_EQ(m_history.recentRecordings().size(), 2);
    EXPECT_FALSE(m_history.recentRecordingsReadError().isEmpty());

    // Mended: a good read clears the error.
    m_database.queue()->write(
        [](SqlConnection& db) { db.execute(QStringLiteral("ALTER TABLE recording_broken RENAME TO recording")); });
    // Asks for one recording instead of five, so the new size of 1 shows a fresh read and not the
    // two kept from before.
    await(m_history.loadRecentRecordings(1));
    EXPECT_EQ(m_history.recentRecordings().size(), 1);
    EXPECT_TRUE(m_history.recentRecordingsReadError().isEmpty());
}

TEST_F(HistoryManagerTest, AMeetingsSearchThatMatchesNothingEmptiesTheListAndAFailedOneKeepsIt)
{
    addMeeting(0);
    addMeeting(1);
    await(m_history.setMeetingFilters({}));
    ASSERT_EQ(m_history.meetingRecordings().size(), 2);

    // Both meetings say "meeting words", so this text matches neither.
    RecordingFilters nothing{.kind = QStringLiteral("meeting"), .searchText = QStringLiteral("walrus")};
    await(m_history.setMeetingFilters(nothing));
    EXPECT_TRUE(m_history.meetingRecordings().isEmpty());
    EXPECT_TRUE(m_history.meetingGroupedRecordings().isEmpty());
    EXPECT_EQ(m_history.meetingOffset(), 0);
    EXPECT_FALSE(m_history.meetingHasMore());

    await(m_history.setMeetingFilters({}));
    ASSERT_EQ(m_history.meetingRecordings().size(), 2);
    // A read that fails is not an answer: the meetings shown stay.
    m_database.queue()->write(
        [](SqlConnection& db) { db.execute(QStringLiteral("ALTER TABLE recording RENAME TO recording_broken")); });
    // The same filter emptied the list a moment ago, so the two meetings still shown can be
    // explained by the failed read alone.
    await(m_history.setMeetingFilters(nothing));
    EXPECT_EQ(m_history.meetingRecordings().size(), 2);
    // The two meetings are one minute apart and fall into a single group.
    EXPECT_EQ(m_history.meetingGroupedRecordings().size(), 1);
}

TEST_F(HistoryManagerTest, AClosedDatabaseIsAReadErrorNotAnEmptyHistory)
{
    DatabaseManager closed{m_dir.filePath("closed/velmorandine.sqlite")};
    RecordingRepository repository{closed, &m_center};
    HistoryManager history{repository, m_center, m_writer, m_recordings};
    // An unopened database also gives an empty list, so the error text is what tells this state
    // from a history without recordings.
    await(history.loadRecentRecordings(5));
    EXPECT_TRUE(history.recentRecordings().isEmpty());
    EXPECT_FALSE(history.recentRecordingsReadError().isEmpty());
}

} // namespace
} // namespace velm

namespace velm {
namespace {

TEST_F(HistoryManagerTest, RecordingsHeldAndReadLaterFollowAMovedFolder)
{
    QString current = m_recordings;
    // The folder is asked for through a function, so assigning a new path to current moves it for
    // this manager. current is declared first because the function refers to it.
    HistoryManager history{m_repository, m_center, m_writer, [&current] { return current; }};
    const auto dictation = addDictation(0);
    addMeeting(1);
    QFile audio(QDir(m_recordings).filePath(dictation.folderName + "/output.wav"));
    ASSERT_TRUE(audio.open(QIODevice::WriteOnly));
    audio.close();
    await(history.search("", true));
    await(history.loadRecentRecordings(5));
    await(history.setMeetingFilters({}));
    ASSERT_EQ(history.recordings().size(), 1);
    ASSERT_EQ(history.meetingRecordings().size(), 1);
    history.selectRecording(history.recordings().front());
    history.setFullScreenRecording(history.meetingRecordings().front());
    // Played before the move: its audio path is remembered.
    EXPECT_TRUE(history.recordings().front().audioFileURL().startsWith(m_recordings + "/"));

    const QString moved = m_dir.filePath("moved/recordings");
    // Renaming does not create missing parents, so the new parent folder is made first.
    ASSERT_TRUE(QDir().mkpath(m_dir.filePath("moved")));
    ASSERT_TRUE(QDir().rename(m_recordings, moved));
    current = moved;
    int recordingsSignals = 0, recentSignals = 0, meetingSignals = 0, selectionSignals = 0;
    QObject::connect(&history, &HistoryManager::recordingsChanged, [&] { ++recordingsSignals; });
    QObject::connect(&history, &HistoryManager::recentRecordingsChanged, [&] { ++recentSignals; });
    QObject::connect(&history, &HistoryManager::meetingRecordingsChanged, [&] { ++meetingSignals; });
    QObject::connect(&history, &HistoryManager::selectionChanged, [&] { ++selectionSignals; });
    history.followRecordingsFolder();

    // Checks both stored paths: the folder and the metadata path derived from it must move
    // together.
    const auto inMoved = [&](const Recording& recording) {
        return recording.folderPath.startsWith(moved + "/") &&
               recording.metaPath == QDir(recording.folderPath).filePath("meta.json");
    };
    EXPECT_TRUE(inMoved(history.recordings().front()));
    EXPECT_TRUE(inMoved(history.groupedRecordings().front().recordings.front()));
    EXPECT_TRUE(inMoved(history.recentRecordings().front()));
    EXPECT_TRUE(inMoved(history.meetingRecordings().front()));
    EXPECT_TRUE(inMoved(history.meetingGroupedRecordings().front().recordings.front()));
    EXPECT_TRUE(inMoved(*history.selectedRecording()));
    EXPECT_TRUE(inMoved(*history.fullScreenRecording()));
    // One signal for each kind of change, also for the selection, although the selected and the
    // full-screen recording were both moved.
    EXPECT_EQ((std::array{recordingsSignals, recentSignals, meetingSignals, selectionSignals}),
              (std::array{1, 1, 1, 1}));
    EXPECT_EQ(history.recordings().front().audioFileURL(), QDir(moved).filePath(dictation.folderName + "/output.wav"));

    // Following again changes nothing and tells nobody.
    history.followRecordingsFolder();
    // Still the four signals from before: with the paths already in the new folder, there is
    // nothing to announce.
    EXPECT_EQ(recordingsSignals + recentSignals + meetingSignals + selectionSignals, 4);

    // Reads after the move point into the new folder too.
    current = m_recordings = moved;
    const auto later = addDictation(2);
    await(history.handleRecordingSaved(QDir(moved).filePath(later.folderName)));
    ASSERT_EQ(history.recordings().size(), 2);
    EXPECT_TRUE(inMoved(history.recordings().front()));
    await(history.search("", true));
    // The last entry is the older dictation, read anew from its row, so paths built by a read are
    // checked here and not just those changed by following the move.
    EXPECT_TRUE(inMoved(history.recordings().back()));
}

} // namespace
} // namespace velm

namespace velm {
namespace {

TEST(HistorySpeakerRenames, FirstNameOfEachNumberInNumberOrderWithEqualNamesMerged)
{
    RecordingMetadata metadata;
    // Out of order, number 2 twice: its first name counts.
    metadata.speakers = {{.name = "Cleo", .number = 3}, {.name = "Bob", .number = 2}, {.name = "Ann", .number = 1},
                         {.name = "Bobby", .number = 2}};
    metadata.segments = {RecordingSegment{}, RecordingSegment{}};
    metadata.segments[0].speaker = 3;
    metadata.segments[1].speaker = 2;
    // Speaker 3 becomes " ann", which equals "Ann" once spaces and case are ignored, so 3 is
    // merged into 1. For number 2 the first name, "Bob", stays and "Bobby" is dropped. Four
    // entries become two.
    HistoryManager::applySpeakerRenames({{3, " ann"}}, metadata);
    ASSERT_EQ(metadata.speakers.size(), 2u);
    EXPECT_EQ(metadata.speakers[0].number, 1);
    EXPECT_EQ(metadata.speakers[0].name, "Ann");
    EXPECT_EQ(metadata.speakers[1].number, 2);
    EXPECT_EQ(metadata.speakers[1].name, "Bob");
    // Segments follow the merge: the one spoken by 3 now points to 1, while the one by 2 is
    // unchanged.
    EXPECT_EQ(metadata.segments[0].speaker, 1);
    EXPECT_EQ(metadata.segments[1].speaker, 2);
}

} // namespace
} // namespace velm
