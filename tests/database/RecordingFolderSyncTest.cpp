/*
 * Runs folder sync, maintenance and retention against a real database and real recording folders
 * inside a temporary directory. The fixture opens the database and creates the recordings folder;
 * the tests then add folders, run a pass and compare rows, index tables and disk. Sync and
 * retention ask for the folder path through a callback, so a test can redirect it by changing
 * m_recordings. The retention tests build on the same fixture and use folder names that encode an
 * age.
 */
#include "DatabaseTestSupport.h"

#include "database/DatabaseManager.h"
#include "database/DatabaseQueue.h"
#include "database/RecordingFolderSync.h"
#include "database/RecordingMaintenance.h"
#include "database/RecordingRepository.h"
#include "database/RecordingRetention.h"
#include "support/EventLoop.h"
#include "support/TempDir.h"
#include "util/NotificationCenter.h"
#include "util/UserDefaults.h"

#include <QDir>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace velm {
namespace {

using test::metaJson;
using test::writeRecordingFolder;

QDateTime secondsAgo(qint64 seconds)
{
    return QDateTime::currentDateTimeUtc().addSecs(-seconds);
}

// Members are built in declaration order, and later ones use earlier ones: the directory gives the
// paths, the manager serves the repository, and the repository serves the sync. Destruction runs
// in reverse, so the database manager goes before its directory.
class RecordingFolderSyncTest : public ::testing::Test {
protected:
    // A failed assertion here keeps GoogleTest from running the test body, so no test starts
    // without an open database.
    void SetUp() override
    {
        ASSERT_TRUE(m_manager.open());
        QDir().mkpath(m_recordings);
    }
    DatabaseQueue& queue() { return *m_manager.queue(); }
    // Rows are keyed by folder name, so two rows for one folder would collapse into one and the
    // size counts distinct folders.
    std::map<QString, RecordingTable> rowsByFolder()
    {
        std::map<QString, RecordingTable> rows;
        for (auto& row : queue().read([](SqlConnection& db) { return RecordingRepository::fetchAll({}, true, db); }))
            rows[row.folderName] = row;
        return rows;
    }
    // Falls back to -1, which no COUNT can return, so a query without an integer result fails the
    // comparison.
    qint64 scalar(const QString& sql)
    {
        return sqlInteger(queue().read([&](SqlConnection& db) { return db.scalar(sql); })).value_or(-1);
    }
    // The name is read as Unix seconds and also written as the date in meta.json, so the two
    // agree.
    void addFolder(const QString& name, const QString& text, const QString& kind = RecordingKindText::dictation)
    {
        const QDateTime date = QDateTime::fromSecsSinceEpoch(name.toLongLong(), QTimeZone::utc());
        writeRecordingFolder(m_recordings, name, metaJson(date, text, kind));
    }

    test::TempDir m_dir;
    QString m_recordings = m_dir.filePath(QStringLiteral("velmorandine/recordings"));
    DatabaseManager m_manager{m_dir.filePath(QStringLiteral("db/velmorandine.sqlite"))};
    NotificationCenter m_center;
    RecordingRepository m_repository{m_manager, &m_center};
    test::JsonFolderReader m_reader;
    // The lambda reads m_recordings at each call, so a path changed later in a test takes effect.
    RecordingFolderSync m_sync{m_repository, m_reader, [this] { return m_recordings; }};
};

TEST_F(RecordingFolderSyncTest, RepeatedFullSyncsKeepIdsAndLeaveNoOrphanRows)
{
    addFolder("1700000000", "first recording");
    addFolder("1700000100", "second recording");
    // Two of the four folders can't be read, one without meta.json and one with broken JSON, which
    // is why two rows are expected below.
    QDir().mkpath(QDir(m_recordings).filePath("1700000200")); // no meta.json
    writeRecordingFolder(m_recordings, "1700000300", {});
    QFile broken(QDir(m_recordings).filePath("1700000300/meta.json"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("{ not json");
    // Closing flushes the text to disk before the sync opens the file.
    broken.close();

    EXPECT_FALSE(m_sync.hasCompletedFullSync());
    ASSERT_TRUE(m_sync.syncAllRecordings());
    EXPECT_TRUE(m_sync.hasCompletedFullSync());
    const auto before = rowsByFolder();
    ASSERT_EQ(before.size(), 2u);
    // The reader creates a new id on every read, so equal ids after these passes show that the
    // sync keeps the stored one.
    ASSERT_TRUE(m_sync.syncAllRecordings());
    ASSERT_TRUE(m_sync.syncAllRecordings());
    const auto after = rowsByFolder();
    ASSERT_EQ(after.size(), 2u);
    for (const auto& [name, row] : before)
        EXPECT_EQ(after.at(name).id, row.id) << name.toStdString();
    // Both index tables must hold one entry per recording; leftovers from repeated passes would
    // raise these counts.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM recording_fts"), 2);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM recording_stat_lines"), 2);
}

TEST_F(RecordingFolderSyncTest, DatesComeFromMetaJson)
{
    const QDateTime recorded(QDate(2021, 6, 1), QTime(8, 15, 30), QTimeZone::utc());
    writeRecordingFolder(m_recordings, "1622535330", metaJson(recorded, "copied from another machine"));
    ASSERT_TRUE(m_sync.syncAllRecordings());
    // This also covers the round trip through text without a zone: 08:15:30 read as local time
    // would be off by the machine's UTC offset.
    EXPECT_EQ(rowsByFolder().at("1622535330").datetime, recorded);
}

TEST_F(RecordingFolderSyncTest, IncrementalPassDropsStaleRowsByNameAndAddsMissingOnes)
{
    addFolder("1700000000", "kept");
    addFolder("1700000100", "removed later");
    ASSERT_TRUE(m_sync.syncAllRecordings());
    // One recording folder goes, a stray file arrives: the counts agree, the names do not.
    ASSERT_TRUE(QDir(QDir(m_recordings).filePath("1700000100")).removeRecursively());
    QFile stray(QDir(m_recordings).filePath(".DS_Store"));
    ASSERT_TRUE(stray.open(QIODevice::WriteOnly));
    stray.close();
    addFolder("1700000200", "new one");

    // The row of the removed folder is dropped first, then the one folder without a row is added,
    // so each pass reports 1.
    EXPECT_EQ(m_sync.cleanupOrphanedRecordings(), 1);
    EXPECT_EQ(m_sync.backfillMissingRecordings(), 1);
    const auto rows = rowsByFolder();
    EXPECT_EQ(rows.size(), 2u);
    EXPECT_TRUE(rows.count("1700000000") && rows.count("1700000200"));
    // The dropped row must take its full-text entry along, otherwise this would be 3.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM recording_fts"), 2);
}

TEST_F(RecordingFolderSyncTest, EmptyOrMissingFolderNeverWipesTheIndex)
{
    addFolder("1700000000", "one");
    addFolder("1700000100", "two", RecordingKindText::meeting);
    ASSERT_TRUE(m_sync.syncAllRecordings());
    const QString mounted = m_recordings;
    // Unmounted: the folder is gone.
    m_recordings = m_dir.filePath("unmounted/recordings");
    EXPECT_EQ(m_sync.cleanupOrphanedRecordings(), 0);
    EXPECT_EQ(m_sync.backfillMissingRecordings(), 0);
    // Present but empty.
    QDir().mkpath(m_recordings);
    // The redirected path now exists but lists nothing. That must not be taken to mean that every
    // recording was deleted, so both rows have to stay.
    m_sync.incrementalSync();
    EXPECT_EQ(rowsByFolder().size(), 2u);
    m_recordings = mounted;
}

TEST_F(RecordingFolderSyncTest, ManyOrphansGoThroughTheTemporaryTable)
{
    std::vector<RecordingTable> rows;
    // Creates rows for 1600000000 to 1600000949 without any folders on disk.
    for (int i = 0; i < 950; ++i)
        rows.push_back(test::makeRow(QString::number(1600000000 + i)));
    queue().write([&](SqlConnection& db) { return RecordingRepository::upsertRecordings(rows, db); });
    // One folder must exist, because cleanup removes nothing while the recordings folder is empty.
    // It matches the first row and leaves 950 - 1 = 949 orphans.
    addFolder("1600000000", "still here");
    EXPECT_EQ(m_sync.cleanupOrphanedRecordings(), 949);
    EXPECT_EQ(rowsByFolder().size(), 1u);
}

TEST_F(RecordingFolderSyncTest, MaintenanceRunsTheFullSyncOnceThenIncrementalPasses)
{
    addFolder("1700000000", "one");
    // The in-memory backend starts empty, so the first pass finds no record of an earlier full
    // sync.
    UserDefaults defaults(std::make_unique<InMemoryDefaultsBackend>());
    RecordingRetention retention(
        m_repository, m_reader, [this] { return m_recordings; }, &defaults, nullptr);
    RecordingMaintenance maintenance(m_sync, retention, &defaults);
    int full = 0;
    int incremental = 0;
    // A failed pass adds 100, so it can't be mistaken for the single success awaited below.
    QObject::connect(&maintenance, &RecordingMaintenance::fullSyncFinished, [&](bool ok) { full += ok ? 1 : 100; });
    QObject::connect(&maintenance, &RecordingMaintenance::incrementalSyncFinished, [&] { ++incremental; });
    maintenance.startMaintenance();
    maintenance.syncRecordingsIfNeeded(); // ignored while the first pass runs
    // Waits for the signal and for the running flag to clear, because a request made during a pass
    // can be ignored, as above.
    ASSERT_TRUE(test::waitUntil([&] { return full == 1 && !maintenance.isSyncRunning(); }));
    EXPECT_FALSE(maintenance.hasRetentionTimer());
    // This folder appears after the full sync, so its row can come only from the second pass.
    addFolder("1700000100", "two");
    maintenance.startMaintenance();
    ASSERT_TRUE(test::waitUntil([&] { return incremental == 1; }));
    // Still 1: the second start chose the incremental pass because the full sync had already
    // completed.
    EXPECT_EQ(full, 1);
    EXPECT_EQ(rowsByFolder().size(), 2u);

    // A retention choice starts the hourly schedule; taking it back stops it.
    defaults.setValue(RecordingRetention::kRetentionDurationKey, 86400.0);
    // Nothing is called on maintenance here; it has to notice the changed setting itself, so the
    // test waits instead of checking at once.
    ASSERT_TRUE(test::waitUntil([&] { return maintenance.hasRetentionTimer(); }));
    defaults.setValue(RecordingRetention::kRetentionDurationKey, 0.0);
    ASSERT_TRUE(test::waitUntil([&] { return !maintenance.hasRetentionTimer(); }));
}

class RecordingRetentionTest : public RecordingFolderSyncTest {
protected:
    // Settings and policy are null because the deletion tests pass the age directly.
    RecordingRetention m_retention{m_repository, m_reader, [this] { return m_recordings; }, nullptr, nullptr};
    // Positive extra seconds make the folder older, negative ones younger: (2, 5) is five seconds
    // past two days, (2, -60) one minute short of them.
    QString oldName(qint64 daysAgo, qint64 extraSeconds = 0)
    {
        return QString::number(secondsAgo(daysAgo * 86400 + extraSeconds).toSecsSinceEpoch());
    }
};

TEST_F(RecordingRetentionTest, DeletesOldDictationsAndNeverAMeeting)
{
    // With the cutoff of five days used below, every folder named here is old enough except the
    // one-day-old dictation. What decides the rest is whether the file or the row still shows a
    // dictation.
    const QString oldDictation = oldName(10);
    const QString newDictation = oldName(1);
    const QString meetingByFile = oldName(11);
    const QString meetingByRow = oldName(12);
    const QString damagedMeeting = oldName(13);
    const QString damagedDictation = oldName(14);
    const QString unknownFolder = oldName(15);
    addFolder(oldDictation, "old");
    addFolder(newDictation, "new");
    addFolder(meetingByFile, "meeting", RecordingKindText::meeting);
    addFolder(meetingByRow, "meeting with row", RecordingKindText::meeting);
    addFolder(damagedMeeting, "meeting, damaged later", RecordingKindText::meeting);
    addFolder(damagedDictation, "dictation, damaged later");
    QDir().mkpath(QDir(m_recordings).filePath(unknownFolder));
    QDir().mkpath(QDir(m_recordings).filePath("notes"));
    // A lenient number parser would read this name and the next as 100, a moment in 1970 and far
    // past the cutoff. They must not count as recording folders.
    QDir().mkpath(QDir(m_recordings).filePath(" 100"));
    QDir().mkpath(QDir(m_recordings).filePath("100abc"));
    // The sync has to run before the damage, so that the damaged dictation still has a row stating
    // its kind.
    ASSERT_TRUE(m_sync.syncAllRecordings());
    // The meeting's row goes (deleted by hand, or never written), and both
    // damaged folders lose their meta.json.
    queue().write(
        [&](SqlConnection& db) { db.execute("DELETE FROM recording WHERE folderName = ?", {damagedMeeting}); });
    // The files stay but no longer parse. The meeting has now lost both sources of its kind and
    // must be kept; the dictation still has its row and may go.
    for (const auto& name : {damagedMeeting, damagedDictation}) {
        QFile meta(QDir(m_recordings).filePath(name + "/meta.json"));
        ASSERT_TRUE(meta.open(QIODevice::WriteOnly));
        meta.write("{broken");
    }
    // Here the file is gone while the row still says meeting, which must be enough to protect the
    // folder.
    QFile::remove(QDir(m_recordings).filePath(meetingByRow + "/meta.json"));

    // Counting comes first, since deletion removes what is counted. The number shown must match
    // the number deleted: the old and the damaged dictation.
    const qint64 shown = m_retention.countDictationsOlderThan(5 * 86400);
    const qint64 deleted = m_retention.deleteRecordingsOlderThan(5 * 86400);
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(deleted, shown);
    QStringList remaining = QDir(m_recordings).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    remaining.sort();
    QStringList expected = {newDictation,  meetingByFile, meetingByRow, damagedMeeting,
                            unknownFolder, "notes",       " 100",       "100abc"};
    expected.sort();
    EXPECT_EQ(remaining, expected);
    EXPECT_FALSE(rowsByFolder().count(oldDictation));
    EXPECT_FALSE(rowsByFolder().count(damagedDictation));
}

TEST_F(RecordingRetentionTest, RemovesOnlyWhatTheApplicationMade)
{
    // A recording folder that is a link to a folder elsewhere, with a row.
    const QString outside = m_dir.filePath(QStringLiteral("outside"));
    writeRecordingFolder(m_dir.path(), QStringLiteral("outside"), metaJson(secondsAgo(20 * 86400), "linked"));
    // m_dir.write is given paths relative to the temporary directory, while m_recordings already
    // includes it.
    const auto recordingFile = [](const QString& folder, const char* name) {
        return QStringLiteral("velmorandine/recordings/") + folder + QLatin1Char('/') + QLatin1String(name);
    };
    m_dir.write(QStringLiteral("outside/my-notes.txt"), "mine");
    const QString linked = oldName(20);
    ASSERT_TRUE(QFile::link(outside, QDir(m_recordings).filePath(linked)));
    // A real folder holding a file of the user's and an audio file that is a link.
    const QString mixed = oldName(21);
    addFolder(mixed, "mixed");
    m_dir.write(recordingFile(mixed, "my-notes.txt"), "mine too");
    m_dir.write(QStringLiteral("outside/song.wav"), "audio");
    // The audio name is one that retention removes, but it links to a file outside: the link may
    // go, its target may not.
    ASSERT_TRUE(QFile::link(QDir(outside).filePath(QStringLiteral("song.wav")),
                            QDir(m_recordings).filePath(mixed + "/output.wav")));
    const QString plain = oldName(22);
    addFolder(plain, "plain");
    m_dir.write(recordingFile(plain, "output.ogg"), "ogg");
    m_dir.write(recordingFile(plain, ".meta.json.0badcafe.tmp"), "{}");
    ASSERT_TRUE(m_sync.syncAllRecordings());
    // Makes sure the sync indexed the linked folder, so the deletion below meets a link that has a
    // row.
    ASSERT_TRUE(rowsByFolder().count(linked));

    // Three entries are past the cutoff. The link and the plain folder disappear, while the mixed
    // folder stays because it holds a file of the user's.
    EXPECT_EQ(m_retention.deleteRecordingsOlderThan(5 * 86400), 2);
    // Asks about the link itself, because exists() follows links and would describe the target.
    EXPECT_FALSE(QFileInfo(QDir(m_recordings).filePath(linked)).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(QDir(m_recordings).filePath(plain)));
    QStringList untouched = QDir(outside).entryList(QDir::Files);
    untouched.sort();
    // Deleting through the link would have removed meta.json from the outside folder.
    EXPECT_EQ(untouched, (QStringList{"meta.json", "my-notes.txt", "song.wav"}));
    // Hidden and System make dot files and broken links show up too, so no leftover can escape the
    // comparison.
    EXPECT_EQ(QDir(QDir(m_recordings).filePath(mixed)).entryList(QDir::Files | QDir::System | QDir::Hidden),
              QStringList{"my-notes.txt"});
}

TEST_F(RecordingRetentionTest, CutoffAndSettings)
{
    EXPECT_EQ(m_retention.deleteRecordingsOlderThan(0), 0);
    // No sync runs here, so these folders have no rows and meta.json alone supplies the kind. The
    // cutoff is 172800 seconds; the folders are 172805 and 172740 seconds old, and the 60 seconds
    // of slack keep a slow run from pushing the second one over.
    addFolder(oldName(2, 5), "just past");
    addFolder(oldName(2, -60), "just inside");
    EXPECT_EQ(m_retention.deleteRecordingsOlderThan(2 * 86400), 1);

    // The retention object gets a pointer to this stub, so changing value later alters the policy
    // it sees.
    struct Policy : RecordingPolicySource {
        std::optional<OrganizationRecordingPolicy> value;
        std::optional<OrganizationRecordingPolicy> policy() const override { return value; }
        QString userEmail() const override { return {}; }
    } policy;
    UserDefaults defaults(std::make_unique<InMemoryDefaultsBackend>());
    RecordingRetention retention(
        m_repository, m_reader, [this] { return m_recordings; }, &defaults, &policy);
    EXPECT_FALSE(retention.effectiveRetentionDuration());
    defaults.setValue(RecordingRetention::kRetentionDurationKey, 3600.0);
    EXPECT_EQ(retention.effectiveRetentionDuration(), 3600.0);
    // A policy with a duration of 0 sets no limit, so the user's 3600 seconds stay in force.
    policy.value = OrganizationRecordingPolicy{"org", false, 0};
    EXPECT_EQ(retention.effectiveRetentionDuration(), 3600.0);
    // A positive policy duration takes precedence over the user's setting, and the change shows at
    // the next call.
    policy.value->recordingRetentionDuration = 7200;
    EXPECT_EQ(retention.effectiveRetentionDuration(), 7200.0);
}

} // namespace
} // namespace velm
