/*
 * Keeps the recording table in step with the recording folders on disk, using the folder name as
 * the link between the two. The full sync reads every folder, upserts the rows and then stores a
 * marker that tells later runs it was done. The incremental sync deletes rows whose folder is gone
 * and then adds folders that have no row, reading only those. The database queue is fetched from
 * the repository and may be null, in which case a step ends early. Database errors are caught and
 * logged, so the caller sees only false or a count.
 */
#include "database/RecordingFolderSync.h"

#include "database/DatabaseManager.h"
#include "database/DatabaseQueue.h"
#include "database/RecordingRepository.h"
#include "database/RecordingStorePorts.h"
#include "util/Logger.h"
#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"

#include <QDir>
#include <QFileInfo>

namespace velm {

namespace {

// Loads the names into a temporary table so that one statement can compare them all with the
// recording table. The table name is put into the SQL as text and must be a fixed identifier.
void fillNameTable(SqlConnection& db, const QString& table, const QStringList& names)
{
    db.execute(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS %1 (folder_name TEXT)").arg(table));
    // A run that threw before its DROP can leave the table filled on this connection; old names
    // would then mix with the new ones.
    db.execute(QStringLiteral("DELETE FROM ") + table);
    // SQLite limits the bound parameters of one statement, and each name takes one, so a long list
    // needs several inserts.
    for (const auto& chunk : chunked(names, 900)) {
        QStringList marks;
        for (qsizetype i = 0; i < chunk.size(); ++i)
            marks << QStringLiteral("(?)");
        db.execute(
            QStringLiteral("INSERT INTO %1 (folder_name) VALUES %2").arg(table, marks.join(QStringLiteral(", "))),
            std::vector<SqlValue>(chunk.begin(), chunk.end()));
    }
}

} // namespace

RecordingFolderSync::RecordingFolderSync(const RecordingRepository& repository, const RecordingFolderReader& reader,
                                         std::function<QString()> recordingsFolder)
    : m_repository(repository), m_reader(reader), m_recordingsFolder(std::move(recordingsFolder))
{
}

// None means the folder could not be listed, an empty list that it holds nothing; callers treat
// the two differently. QDir::entryList returns an empty list on failure as well, hence the tests
// beforehand. Hidden and special entries and plain files are listed too, so any entry of that name
// counts as present.
std::optional<QStringList> RecordingFolderSync::listFolder(const QString& folder, QString* error)
{
    const QFileInfo info(folder);
    if (!info.isDir() || !info.isReadable()) {
        if (error)
            *error = QStringLiteral("The folder %1 cannot be listed").arg(folder);
        return std::nullopt;
    }
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
}

// False also covers a missing queue and a failed lookup, so it means "not known to be done" rather
// than "never done".
bool RecordingFolderSync::hasCompletedFullSync() const
{
    DatabaseQueue* queue = m_repository.database().queue();
    if (!queue)
        return false;
    try {
        return queue->read([](SqlConnection& db) {
            return DatabaseManager::hasRunMigration(QLatin1String(kFullSyncMarker), db).has_value();
        });
    } catch (const std::exception& error) {
        logError(QStringLiteral("Failed to look up the folder sync marker: ") + localizedDescriptionOf(error));
        return false;
    }
}

// Adds and updates rows but does not delete those whose folder is gone; that is the work of
// cleanupOrphanedRecordings. All folders are read before the database is touched, so the write
// block holds no folder reading.
bool RecordingFolderSync::syncAllRecordings() const
{
    const QString folder = m_recordingsFolder();
    const auto entries = listFolder(folder);
    if (!entries) {
        logErrorMessage("Failed to sync records to database");
        return false;
    }
    std::vector<RecordingTable> rows;
    for (const auto& name : *entries) {
        const auto result = m_reader.readFolder(QDir(folder).filePath(name));
        if (result.status == RecordingFolderReader::Status::unreadable)
            logErrorMessage(QStringLiteral("Failed to decode meta.json in %1: %2").arg(name, result.error));
        // Tested apart from the status, because an unreadable folder can still come with a row,
        // and that row is stored too.
        if (result.row) {
            RecordingTable row = *result.row;
            // The name on disk wins over what the reader filled in, since the other steps compare
            // folderName with the directory listing.
            row.folderName = name;
            rows.push_back(std::move(row));
        }
    }
    DatabaseQueue* queue = m_repository.database().queue();
    if (!queue)
        return false;
    try {
        // The rows are moved out inside the block, so the vector must not be used after it.
        queue->write([&rows, this](SqlConnection& db) {
            const auto count = RecordingRepository::upsertRecordings(std::move(rows), db);
            // Full-text rows that belong to no recording match nothing; the
            // full sync is the place to sweep them away.
            db.execute(QStringLiteral("DELETE FROM recording_fts WHERE rowid NOT IN (SELECT rowid FROM recording)"));
            if (count > 0 && m_repository.notifications()) {
                NotificationCenter* notifications = m_repository.notifications();
                // Posted after the commit, so that a listener that reloads at once finds the new
                // rows.
                db.afterCommit([notifications] { notifications->post(notifications::DBRecordingUpdate); });
            }
        });
        // The marker comes last and in a write of its own: if the upsert throws, this line is
        // skipped and hasCompletedFullSync stays false.
        queue->write([](SqlConnection& db) { DatabaseManager::recordMigration(QLatin1String(kFullSyncMarker), db); });
    } catch (const std::exception& error) {
        logErrorMessage("Failed to sync records to database:", localizedDescriptionOf(error));
        return false;
    }
    return true;
}

// Each step catches its own database errors, so a failed cleanup does not keep the backfill from
// running. After a folder is renamed, the row of the old name goes first and the new name is then
// read in as missing.
void RecordingFolderSync::incrementalSync() const
{
    cleanupOrphanedRecordings();
    backfillMissingRecordings();
}

// Returns the number of rows removed. 0 also stands for no queue, an empty folder, no orphans or
// an error.
qint64 RecordingFolderSync::cleanupOrphanedRecordings() const
{
    try {
        QString listingError;
        const auto entries = listFolder(m_recordingsFolder(), &listingError);
        // An unreadable folder must not pass for one without recordings, or every row would look
        // orphaned. The throw leads to the log entry and the 0 below.
        if (!entries)
            throw DomainError(QStringLiteral("RecordingFolderSync"), 1, listingError);
        DatabaseQueue* queue = m_repository.database().queue();
        if (!queue)
            return 0;
        if (entries->isEmpty()) {
            // An empty folder is far more likely a missing or unmounted
            // location than a user who deleted every recording by hand; the
            // index is kept.
            const qint64 rows = queue->read([](SqlConnection& db) { return RecordingRepository::count({}, db); });
            if (rows > 0)
                logMessage("Orphan cleanup: the recordings folder is empty; keeping", rows, "rows");
            return 0;
        }
        const QSet<QString> onDisk(entries->begin(), entries->end());
        const auto inDatabase = queue->read([](SqlConnection& db) { return folderNamesInDatabase(db); });
        QStringList orphans;
        for (const auto& name : inDatabase)
            if (!onDisk.contains(name))
                orphans << name;
        if (orphans.isEmpty()) {
            logMessage("Orphan cleanup: no orphans found");
            return 0;
        }
        logMessage("Orphan cleanup: found", orphans.size(), "orphaned recordings to remove");
        qint64 removed = 0;
        // With 900 or more names the deletion goes through a temporary table; up to 899 the
        // repository gets the list itself.
        if (orphans.size() >= 900)
            removed = queue->write([&orphans](SqlConnection& db) { return deleteOrphanedRows(db, orphans); });
        else
            removed = m_repository.deleteRecordingRows(orphans);
        logMessage("Cleaned up", removed, "orphaned recordings from database");
        if (NotificationCenter* notifications = m_repository.notifications())
            notifications->post(notifications::DBRecordingUpdate);
        return removed;
    } catch (const std::exception& error) {
        logErrorMessage("Failed to cleanup orphaned recordings:", localizedDescriptionOf(error));
        return 0;
    }
}

// Finds the folders without a row, reads their metadata and stores the rows in batches. Returns
// how many were stored, which can be fewer than were missing.
qint64 RecordingFolderSync::backfillMissingRecordings() const
{
    const QString folder = m_recordingsFolder();
    DatabaseQueue* queue = m_repository.database().queue();
    QStringList missing;
    try {
        QString listingError;
        const auto entries = listFolder(folder, &listingError);
        if (!entries)
            throw DomainError(QStringLiteral("RecordingFolderSync"), 1, listingError);
        if (entries->isEmpty() || !queue)
            return 0;
        // Uses write although it only asks a question, because the check creates, fills and drops
        // a temporary table.
        missing = queue->write([&entries](SqlConnection& db) { return findFoldersMissingFromDatabase(db, *entries); });
    } catch (const std::exception& error) {
        logErrorMessage("Failed to backfill missing recordings:", localizedDescriptionOf(error));
        return 0;
    }
    if (missing.isEmpty())
        return 0;

    QStringList withoutMeta;
    QStringList corrupt;
    std::vector<RecordingTable> rows;
    // Sorts the folders three ways: without metadata, which are only logged; damaged, which are
    // logged and stored if the reader still made a row; and readable, which are stored.
    for (const auto& name : missing) {
        const auto result = m_reader.readFolder(QDir(folder).filePath(name));
        if (result.status == RecordingFolderReader::Status::missing) {
            withoutMeta << name;
        } else if (result.status == RecordingFolderReader::Status::unreadable || !result.row) {
            corrupt << name;
            logErrorMessage(QStringLiteral("Failed to decode meta.json in %1: %2").arg(name, result.error));
            if (result.row) {
                // Listed as damaged, so that its audio can be reached.
                RecordingTable row = *result.row;
                row.folderName = name;
                rows.push_back(std::move(row));
            }
        } else {
            RecordingTable row = *result.row;
            row.folderName = name;
            rows.push_back(std::move(row));
        }
    }
    if (!withoutMeta.isEmpty())
        logMessage("Backfill:", withoutMeta.size(),
                   "folders missing meta.json:", withoutMeta.join(QStringLiteral(", ")));
    if (!corrupt.isEmpty())
        logMessage("Backfill:", corrupt.size(), "folders with corrupt meta.json:", corrupt.join(QStringLiteral(", ")));
    logMessage("Backfill:", qint64(rows.size()), "of", missing.size(), "missing folders had valid meta.json");
    if (rows.empty())
        return 0;

    qint64 total = 0;
    // Batches of 100 limit what one failure can undo: 250 rows go in as 100, 100 and 50.
    for (std::size_t start = 0; start < rows.size(); start += 100) {
        std::vector<RecordingTable> chunk(rows.begin() + qsizetype(start),
                                          rows.begin() + qsizetype(std::min(rows.size(), start + 100)));
        // Fetched again for each batch, since the repository may have no queue by then. The loop
        // then stops, and the total so far is still returned.
        DatabaseQueue* current = m_repository.database().queue();
        if (!current)
            break;
        try {
            // The batch is captured by copy and stays intact, because the fallback below needs the
            // same rows if this write throws.
            total +=
                current->write([chunk](SqlConnection& db) { return RecordingRepository::upsertRecordings(chunk, db); });
        } catch (const std::exception& error) {
            logErrorMessage(
                QStringLiteral("Batch insert failed for chunk of %1, falling back to individual inserts: %2")
                    .arg(chunk.size())
                    .arg(localizedDescriptionOf(error)));
            // Repeats the batch with one write per row, so that a row the database refuses costs
            // only itself and not the other 99.
            for (const auto& row : chunk) {
                try {
                    current->write([&](SqlConnection& db) { return m_repository.upsertRecording(row, db); });
                    ++total;
                } catch (const std::exception& rowError) {
                    logError(QStringLiteral("Failed to backfill recording %1").arg(row.folderName), &rowError);
                }
            }
        }
    }
    if (total > 0)
        logMessage("Backfilled", total, "missing recordings into database");
    return total;
}

// Needs a connection that may write, because of the temporary table. The result holds the names as
// they stand on disk, ready to be joined to the folder path.
QStringList RecordingFolderSync::findFoldersMissingFromDatabase(SqlConnection& db, const QStringList& folderNames)
{
    fillNameTable(db, QStringLiteral("disk_folders"), folderNames);
    // NOT EXISTS is unaffected by a null folderName; with NOT IN a single null in the table would
    // make the result empty.
    auto statement = db.prepare(QStringLiteral("SELECT df.folder_name FROM disk_folders df WHERE NOT EXISTS ("
                                               "SELECT 1 FROM recording r WHERE r.folderName = df.folder_name)"));
    QStringList missing;
    // Stepping to the end finishes the SELECT; SQLite refuses to drop a table that a running
    // statement still reads.
    while (statement.step())
        missing << statement.text(0);
    db.execute(QStringLiteral("DROP TABLE IF EXISTS disk_folders"));
    logMessage("Backfill check:", folderNames.size(), "folders on disk,", missing.size(), "missing from DB");
    return missing;
}

// Reads plain rows without a temporary table, so it can run inside a read block. The set is the
// database side of the orphan check.
QSet<QString> RecordingFolderSync::folderNamesInDatabase(SqlConnection& db)
{
    auto statement = db.prepare(QStringLiteral("SELECT folderName FROM recording"));
    QSet<QString> names;
    while (statement.step())
        names.insert(statement.text(0));
    return names;
}

// Must run inside a write block. One DELETE covers all names, so the number of names does not add
// parameters to it.
qint64 RecordingFolderSync::deleteOrphanedRows(SqlConnection& db, const QStringList& folderNames)
{
    fillNameTable(db, QStringLiteral("orphaned_folders"), folderNames);
    // The count is that of deleted recording rows, not of names passed in; a name whose row has
    // already gone adds nothing.
    const qint64 removed =
        db.execute(QStringLiteral("DELETE FROM recording WHERE EXISTS (SELECT 1 FROM orphaned_folders "
                                  "WHERE orphaned_folders.folder_name = recording.folderName)"),
                   {});
    db.execute(QStringLiteral("DROP TABLE IF EXISTS orphaned_folders"));
    return removed;
}

} // namespace velm
