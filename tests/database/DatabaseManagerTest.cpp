/*
 * Exercises the database manager on real SQLite files in a temporary directory: new files, files
 * stopped at an older schema, a migration that fails and a file that is not a database. Older
 * files are made by running only the first few standard migrations over a plain connection,
 * filling in rows by SQL and then letting the manager open the file and finish the rest. Once a
 * manager is open, reads and writes go through its queue. The later tests cover bulk upserts,
 * migration markers and the ledger of statistics, which keeps its lines when recordings are
 * deleted.
 */
#include "DatabaseTestSupport.h"

#include "database/DatabaseManager.h"
#include "database/DatabaseQueue.h"
#include "database/DatabaseValues.h"
#include "database/RecordingRepository.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace velm {
namespace {

using test::makeRow;

// The count must not exceed the number of standard migrations; a larger one would add empty
// entries at the end.
std::vector<DatabaseMigration> firstMigrations(std::size_t count)
{
    auto all = DatabaseManager::standardMigrations();
    all.resize(count);
    return all;
}

/// A database file with only the first `count` migrations applied.
void makeFixture(const QString& path, std::size_t count, const std::function<void(SqlConnection&)>& fill)
{
    // The connection is local, so it is closed before a test opens the same file through a
    // manager.
    SqlConnection connection(path);
    DatabaseManager::migrate(connection, firstMigrations(count));
    fill(connection);
}

// Names only columns of the first schema, so it works on a file with a single migration applied.
// Every row gets 12 raw words and 0 words from the language model, which the ledger check relies
// on.
void insertV1Row(SqlConnection& db, const QUuid& id, const QString& folder, const QString& promptContext = "{}")
{
    db.execute(
        QStringLiteral("INSERT INTO recording (id, datetime, duration, appVersion, modelKey, modelName, "
                       "languageModelName, recordingDevice, rawWordCount, llmWordCount, prompt, processingTime, "
                       "languageModelProcessingTime, modeName, promptContext, folderName) VALUES "
                       "(?, '2024-05-01 09:30:00.000', 1500.0, '1.0', 'small', 'Small', '', 'Mic', 12, 0, '', 10, "
                       "0, 'Voice', ?, ?)"),
        {databaseUuid(id), promptContext, folder});
}

std::vector<QString> columnNames(DatabaseManager& manager, const QString& table)
{
    return manager.queue()->read([&](SqlConnection& db) { return db.tableColumns(table); });
}

class DatabaseManagerTest : public ::testing::Test {
protected:
    // The subdirectory does not exist at first. Opening a manager must cope with that, while tests
    // that write the file themselves have to create it beforehand.
    QString path() const { return m_dir.filePath(QStringLiteral("database/velmorandine.sqlite")); }
    test::TempDir m_dir;
};

TEST_F(DatabaseManagerTest, NewFileHasTheWholeSchema)
{
    DatabaseManager manager(path());
    ASSERT_TRUE(manager.open()) << manager.openError().toStdString();
    // Compares the number of recorded migrations with the standard list, so a migration that was
    // run but not recorded would show up here.
    const auto applied =
        manager.queue()->read([](SqlConnection& db) { return DatabaseManager::appliedMigrations(db); });
    EXPECT_EQ(applied.size(), DatabaseManager::standardMigrations().size());
    // The comparison covers the order of the columns as well as their names, so a column added in
    // another place fails too.
    const std::vector<QString> recording = {"id",
                                            "datetime",
                                            "duration",
                                            "appVersion",
                                            "modelKey",
                                            "modelName",
                                            "languageModelName",
                                            "recordingDevice",
                                            "rawWordCount",
                                            "llmWordCount",
                                            "prompt",
                                            "processingTime",
                                            "languageModelProcessingTime",
                                            "modeName",
                                            "promptContext",
                                            "folderName",
                                            "fromFile",
                                            "createdAt",
                                            "languageModelKey",
                                            "kind",
                                            "templateName",
                                            "templateKey",
                                            "endedUnexpectedly",
                                            "damagedReason"};
    EXPECT_EQ(columnNames(manager, "recording"), recording);
    const std::vector<QString> fts = {"recordingId", "llmResult",    "rawResult", "result",
                                      "title",       "privateNotes", "attendees", "speakers"};
    EXPECT_EQ(columnNames(manager, "recording_fts"), fts);
    EXPECT_EQ(columnNames(manager, "recording_stat_lines").back(), "kind");
    // Write-ahead logging is asked for by the journal mode and read back from the file's
    // connection, not assumed.
    const auto journal = manager.queue()->read([](SqlConnection& db) { return db.scalar("PRAGMA journal_mode"); });
    EXPECT_EQ(std::get<QString>(journal), "wal");
}

TEST_F(DatabaseManagerTest, EveryMigrationFromTheFirstSchemaKeepsTheRows)
{
    // A plain connection does not create missing directories, so this comes before the fixture.
    QDir().mkpath(QFileInfo(path()).absolutePath());
    const QUuid first = QUuid::createUuid();
    const QUuid second = QUuid::createUuid();
    // Two rows of the oldest schema: one whose prompt context names an application, and one whose
    // context is not JSON at all.
    makeFixture(path(), 1, [&](SqlConnection& db) {
        insertV1Row(db, first, "1700000000", R"({"applicationContext":{"name":"Mail"}})");
        insertV1Row(db, second, "1700000100", "not json");
    });
    // The full-text table of the v2 schema with its three columns.
    {
        SqlConnection db(path());
        // Brings the same file to the fifth migration, at which the full-text table can be filled
        // with its old three columns. The manager applies the remaining ones later.
        DatabaseManager::migrate(db, firstMigrations(5));
        db.execute("INSERT INTO recording_fts(recordingId, llmResult, rawResult) VALUES (?, NULL, 'raw words')",
                   {databaseUuid(first)});
        db.execute("INSERT INTO recording_fts(recordingId, llmResult, rawResult) VALUES (?, 'polished', NULL)",
                   {databaseUuid(second)});
    }
    // From here on the file is handled as a user's old database would be: opening it must run the
    // migrations that are still due.
    DatabaseManager manager(path());
    ASSERT_TRUE(manager.open()) << manager.openError().toStdString();
    const auto rows =
        manager.queue()->read([](SqlConnection& db) { return RecordingRepository::fetchAll(std::nullopt, true, db); });
    ASSERT_EQ(rows.size(), 2u);
    // Columns that the first schema did not have must read as their defaults, while the duration
    // comes over unchanged.
    for (const auto& row : rows) {
        EXPECT_EQ(row.kind, "dictation");
        EXPECT_EQ(row.title, "");
        EXPECT_EQ(row.languageModelKey, "");
        EXPECT_EQ(row.duration, 1500);
        // The rows are told apart by their id, so the check does not depend on the order in which
        // they are fetched.
        if (row.id == first) {
            // The old raw text is now the result, and a text that was NULL reads as an empty
            // string. Neither field is filled in from the other.
            EXPECT_EQ(row.result, "raw words");
            EXPECT_EQ(row.llmResult, "");
        } else {
            EXPECT_EQ(row.result, "");
            EXPECT_EQ(row.llmResult, "polished");
        }
    }
    // The ledger was filled from the old rows; a damaged prompt context
    // reads as no application.
    const auto apps = manager.queue()->read([](SqlConnection& db) {
        // Sorting by folder name fixes the order, with 1700000000 before 1700000100, so the line
        // for Mail comes first.
        auto statement = db.prepare("SELECT appName, wordCount FROM recording_stat_lines ORDER BY folderName");
        std::vector<std::pair<QString, qint64>> lines;
        while (statement.step())
            lines.emplace_back(statement.text(0), statement.int64(1));
        return lines;
    });
    // Both lines count 12 words: the rows have 0 words from the language model, so the raw count
    // is used.
    EXPECT_EQ(apps, (std::vector<std::pair<QString, qint64>>{{"Mail", 12}, {"", 12}}));
    // Search works over the migrated rows, and deleting a row removes its text.
    const auto found = manager.queue()->read(
        [](SqlConnection& db) { return RecordingRepository::searchAll("\"raw\"*", std::nullopt, true, db); });
    // Only the first row contains a word beginning with raw; the other holds the word polished.
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].id, first);
    manager.queue()->write([&](SqlConnection& db) { RecordingRepository::deleteRecordingRow(first, db); });
    // One of the two texts is left, so the deletion reached the full-text table as well as the
    // recording.
    EXPECT_EQ(std::get<qint64>(manager.queue()->read(
                  [](SqlConnection& db) { return db.scalar("SELECT COUNT(*) FROM recording_fts"); })),
              1);
    // The ledger still has both lines, since statistics are kept after their recording is deleted.
    EXPECT_EQ(std::get<qint64>(manager.queue()->read(
                  [](SqlConnection& db) { return db.scalar("SELECT COUNT(*) FROM recording_stat_lines"); })),
              2);
}

TEST_F(DatabaseManagerTest, MeetingColumnsAlreadyPresentAreLeftAlone)
{
    QDir().mkpath(QFileInfo(path()).absolutePath());
    // The file stops at the seventh migration but already has the kind column. SQLite refuses to
    // add a column twice, so the migrations still due must notice the one that exists and add only
    // the others.
    makeFixture(path(), 7, [](SqlConnection& db) {
        db.execute("ALTER TABLE recording ADD COLUMN kind TEXT NOT NULL DEFAULT 'dictation'");
    });
    DatabaseManager manager(path());
    ASSERT_TRUE(manager.open()) << manager.openError().toStdString();
    const auto columns = columnNames(manager, "recording");
    // A count of exactly 1 catches a column that is missing as well as one that is doubled.
    for (const char* name : {"kind", "templateName", "templateKey"})
        EXPECT_EQ(std::count(columns.begin(), columns.end(), QString(name)), 1) << name;
}

TEST_F(DatabaseManagerTest, FailedMigrationLeavesTheDatabaseClosedAndUnchanged)
{
    auto migrations = DatabaseManager::standardMigrations();
    // The first statement succeeds and the second fails, so the migration stops halfway with a
    // table already created. That table is what the rollback has to take away.
    migrations.push_back({"v99_broken", [](SqlConnection& db) {
                              db.execute("CREATE TABLE half_done (x INTEGER)");
                              db.execute("INSERT INTO no_such_table VALUES (1)");
                          }});
    {
        // The inner scope ends the failed manager before the next one opens the same file.
        DatabaseManager manager(path(), migrations);
        EXPECT_FALSE(manager.open());
        // A failed open leaves no queue, so callers have to check the result before they use one.
        EXPECT_EQ(manager.queue(), nullptr);
        EXPECT_TRUE(manager.openError().contains("no_such_table")) << manager.openError().toStdString();
    }
    // Opened again with the standard migrations only, the file must be usable, without the
    // half-made table and without a marker for the failed step.
    DatabaseManager manager(path());
    ASSERT_TRUE(manager.open());
    const auto tables = manager.queue()->read(
        [](SqlConnection& db) { return db.scalar("SELECT COUNT(*) FROM sqlite_master WHERE name = 'half_done'"); });
    EXPECT_EQ(std::get<qint64>(tables), 0);
    const auto applied =
        manager.queue()->read([](SqlConnection& db) { return DatabaseManager::appliedMigrations(db); });
    EXPECT_EQ(std::count(applied.begin(), applied.end(), QString("v99_broken")), 0);
}

TEST_F(DatabaseManagerTest, CorruptFileIsMovedAsideAndANewOneCreated)
{
    // The bytes do not begin with the header of an SQLite file, so the content cannot be taken for
    // a database.
    const QByteArray garbage(64 * 1024, 'x');
    QDir().mkpath(QFileInfo(path()).absolutePath());
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(garbage);
    // Closing writes out what is still buffered, so the manager meets the complete file.
    file.close();

    DatabaseManager manager(path());
    ASSERT_TRUE(manager.open()) << manager.openError().toStdString();
    ASSERT_FALSE(manager.corruptFileMovedTo().isEmpty());
    // The old content has to be found byte for byte under its new name; the file is moved, not
    // rewritten or deleted.
    QFile moved(manager.corruptFileMovedTo());
    ASSERT_TRUE(moved.open(QIODevice::ReadOnly));
    EXPECT_EQ(moved.readAll(), garbage);
    // Counting works and gives 0, so the replacement has the recording table and not just a new
    // file.
    EXPECT_EQ(manager.queue()->read([](SqlConnection& db) { return RecordingRepository::count(std::nullopt, db); }), 0);
}

TEST_F(DatabaseManagerTest, BulkUpsertChecksWidthAndWritesInChunks)
{
    DatabaseManager manager(path());
    ASSERT_TRUE(manager.open());
    auto* queue = manager.queue();
    queue->write([](SqlConnection& db) { db.execute("CREATE TABLE t (k TEXT PRIMARY KEY, v INTEGER)"); });
    // An empty list is accepted and reported as 0 rows written.
    EXPECT_EQ(queue->write([](SqlConnection& db) {
        return DatabaseManager::bulkUpsert("t", {"k", "v"}, {}, 100, QString("k"), db);
    }),
              0);
    // The second row has one value for two columns. The whole call must fail with a message that
    // gives the expected width and the column names.
    try {
        queue->write([](SqlConnection& db) {
            return DatabaseManager::bulkUpsert("t", {"k", "v"}, {{QString("a"), qint64(1)}, {QString("b")}}, 100,
                                               QString("k"), db);
        });
        FAIL() << "a short row must fail";
    } catch (const SqliteError& error) {
        EXPECT_EQ(error.message(), "All rows must have 2 values matching columns: [\"k\", \"v\"]");
    }
    // 250 rows with a chunk size of 100 make two full chunks and a last one of 50, so the
    // remainder is covered too.
    std::vector<std::vector<SqlValue>> rows;
    for (int i = 0; i < 250; ++i)
        rows.push_back({QString::number(i), qint64(i)});
    // Without this the row would hold 0, its loop index; 1000 makes it plain which write won.
    rows[0] = {QString("0"), qint64(1000)};
    EXPECT_EQ(queue->write([&](SqlConnection& db) {
        // Puts a row with the key 0 in place first, so the larger call meets one conflict. It must
        // replace 7 by 1000 and still report 250 rows, the updated one included.
        DatabaseManager::bulkUpsert("t", {"k", "v"}, {{QString("0"), qint64(7)}}, 100, QString("k"), db);
        return DatabaseManager::bulkUpsert("t", {"k", "v"}, rows, 100, QString("k"), db);
    }),
              250);
    EXPECT_EQ(std::get<qint64>(queue->read([](SqlConnection& db) { return db.scalar("SELECT COUNT(*) FROM t"); })),
              250);
    EXPECT_EQ(
        std::get<qint64>(queue->read([](SqlConnection& db) { return db.scalar("SELECT v FROM t WHERE k = '0'"); })),
        1000);
}

TEST_F(DatabaseManagerTest, MarkersAndLedgerFollowTheRows)
{
    DatabaseManager manager(path());
    ASSERT_TRUE(manager.open());
    auto* queue = manager.queue();
    EXPECT_FALSE(queue->read([](SqlConnection& db) { return DatabaseManager::hasRunMigration("job", db); }));
    // Recording the same marker twice must not raise an error.
    queue->write([](SqlConnection& db) {
        DatabaseManager::recordMigration("job", db);
        DatabaseManager::recordMigration("job", db);
    });
    EXPECT_TRUE(queue->read([](SqlConnection& db) { return DatabaseManager::hasRunMigration("job", db); }));

    RecordingRepository repository(manager, nullptr);
    auto row = makeRow("1700000000");
    // Both counts are set to different values, so the ledger shows which one it took: 7 from the
    // language model, not the 12 raw words.
    row.llmWordCount = 7;
    row.rawWordCount = 12;
    repository.saveRecording(row, {row.id, "/r/1700000000"});
    // Reads the ledger afresh at each call, so the same lambda serves before and after the
    // deletion. It takes the first line only, which is enough for a single recording.
    auto ledger = [&] {
        return queue->read([](SqlConnection& db) {
            auto statement = db.prepare("SELECT appName, wordCount, kind FROM recording_stat_lines");
            statement.step();
            return std::make_tuple(statement.text(0), statement.int64(1), statement.text(2));
        });
    };
    EXPECT_EQ(ledger(), std::make_tuple(QString("Mail"), qint64(7), QString("dictation")));
    repository.deleteRecordingRows({"1700000000"});
    // The line is unchanged after the deletion: the ledger follows a recording when it is saved,
    // but not when it is removed.
    EXPECT_EQ(ledger(), std::make_tuple(QString("Mail"), qint64(7), QString("dictation")));
}

} // namespace
} // namespace velm
