/*
 * Opens the SQLite file through a DatabaseQueue, brings its schema up to date with a list of
 * migrations, and offers helpers for code that already holds a connection. open() makes the
 * folder, connects and migrates; if the file proves corrupt it is moved aside and the same steps
 * run once more on a new file. Other failures leave no queue, with the reason in m_openError. The
 * static helpers use only the connection passed to them, so transactions around them are up to the
 * caller.
 */
#include "database/DatabaseManager.h"

#include "database/DatabaseQueue.h"
#include "util/AppFolders.h"
#include "util/Logger.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStringList>

#include <sqlite3.h>

namespace velm {

namespace {

// Only these two codes lead to the file being replaced. Others, such as a locked file or a full
// disk, say nothing against the data and must leave it in place.
bool isCorruptFileError(const SqliteError& error)
{
    return error.primaryCode() == SQLITE_CORRUPT || error.primaryCode() == SQLITE_NOTADB;
}

} // namespace

QString DatabaseManager::defaultFilePath(const AppFolders& folders)
{
    return QDir(folders.applicationSupportFolder()).filePath(QStringLiteral("database/") + QLatin1String(kFileName));
}

DatabaseManager::DatabaseManager(QString filePath, std::vector<DatabaseMigration> migrations)
    : m_filePath(std::move(filePath)), m_migrations(std::move(migrations))
{
}

DatabaseManager::~DatabaseManager() = default;

bool DatabaseManager::open()
{
    // Opening is tried once per object. A later call reports the first result and does not try
    // again, even after a failure.
    if (m_opened)
        return isOpen();
    m_opened = true;
    try {
        const QString folder = QFileInfo(m_filePath).absolutePath();
        if (!QDir().mkpath(folder))
            throw SqliteError(SQLITE_CANTOPEN, QStringLiteral("Could not create folder at ") + folder);
        try {
            openAndMigrate();
        } catch (const SqliteError& error) {
            if (!isCorruptFileError(error))
                throw;
            // The recording folders are the primary record; the index is
            // rebuilt from them. The damaged file is kept for inspection.
            m_queue.reset();
            const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
            m_movedAside = m_filePath + QStringLiteral(".corrupt-") + stamp;
            // The write-ahead log and shared-memory files belong to the main file, so they move
            // with it and the new database does not start beside an old log. Those that do not
            // exist are skipped; a failed move ends the open before a rebuild begins.
            for (const auto* suffix : {"", "-wal", "-shm"}) {
                const QString from = m_filePath + QLatin1String(suffix);
                if (QFile::exists(from) && !QFile::rename(from, m_movedAside + QLatin1String(suffix)))
                    throw SqliteError(SQLITE_CANTOPEN, QStringLiteral("Could not move the corrupt database aside"));
            }
            logErrorMessage(QStringLiteral("Database file is corrupt (%1); moved to %2 and rebuilding from the "
                                           "recording folders")
                                .arg(error.localizedDescription(), m_movedAside));
            // This second attempt has no corruption handling of its own: an error goes to the
            // outer handler and open() returns false.
            openAndMigrate();
        }
    } catch (const std::exception& error) {
        m_queue.reset();
        m_openError = localizedDescriptionOf(error);
        logError(QStringLiteral("Error while initializing database ") + m_openError);
        return false;
    }
    return true;
}

void DatabaseManager::openAndMigrate()
{
    m_queue = std::make_unique<DatabaseQueue>(m_filePath);
    try {
        const auto& migrations = m_migrations;
        m_queue->withConnection([&migrations](SqlConnection& connection) { migrate(connection, migrations); });
    } catch (...) {
        // Never leave a half-migrated database open for use.
        m_queue.reset();
        throw;
    }
}

// The query sets no order, so the result serves only to test whether an identifier is present.
std::vector<QString> DatabaseManager::appliedMigrations(SqlConnection& connection)
{
    std::vector<QString> identifiers;
    auto statement = connection.prepare(QStringLiteral("SELECT identifier FROM ") + QLatin1String(kBookkeepingTable));
    while (statement.step())
        identifiers.push_back(statement.text(0));
    return identifiers;
}

// Runs the migrations in list order, each in its own transaction with its bookkeeping row, so a
// schema change and its record are saved together or not at all. If A is recorded, B succeeds and
// C throws, A and B stay, and the next open starts at C.
void DatabaseManager::migrate(SqlConnection& connection, const std::vector<DatabaseMigration>& migrations)
{
    connection.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (identifier TEXT NOT NULL PRIMARY KEY)")
                           .arg(QLatin1String(kBookkeepingTable)));
    // Read once and not updated in the loop, so identifiers must be unique in the list: a repeated
    // one would not be skipped, and its record would break the primary key.
    const auto applied = appliedMigrations(connection);
    for (const auto& migration : migrations) {
        if (std::find(applied.begin(), applied.end(), migration.identifier) != applied.end())
            continue;
        // Takes the write lock before the body reads anything. The body must not begin, commit or
        // roll back a transaction of its own.
        connection.execute(QStringLiteral("BEGIN IMMEDIATE"));
        try {
            migration.body(connection);
            connection.execute(
                QStringLiteral("INSERT INTO %1 (identifier) VALUES (?)").arg(QLatin1String(kBookkeepingTable)),
                {migration.identifier});
            connection.execute(QStringLiteral("COMMIT"));
        } catch (...) {
            // SQLite may already have rolled back by itself, in which case this statement fails.
            // That second error is dropped so that the original one reaches the caller.
            try {
                connection.execute(QStringLiteral("ROLLBACK"));
            } catch (...) {
            }
            throw;
        }
    }
}

std::optional<qint64> DatabaseManager::hasRunMigration(const QString& name, SqlConnection& connection)
{
    return sqlInteger(
        connection.scalar(QStringLiteral("SELECT id FROM velmorandine_migrations WHERE name = ?"), {name}));
}

// OR REPLACE acts where the new row breaks a unique constraint: the old row is deleted and a new
// one inserted, so an id read earlier through hasRunMigration need not stay the same.
void DatabaseManager::recordMigration(const QString& name, SqlConnection& connection)
{
    connection.execute(QStringLiteral("INSERT OR REPLACE INTO velmorandine_migrations(name)\nVALUES (?)"), {name});
}

// Table and column names go into the SQL text as they are and must be plain identifiers; only the
// values are bound. No transaction is opened, so unless the caller holds one, chunks written
// before a failure stay.
qint64 DatabaseManager::bulkUpsert(const QString& table, const std::vector<QString>& columns,
                                   const std::vector<std::vector<SqlValue>>& rows, int chunkSize,
                                   const std::optional<QString>& conflictColumn, SqlConnection& connection)
{
    if (rows.empty())
        return 0;
    // All rows are checked before the first insert, so a row of the wrong length means that
    // nothing is written.
    for (const auto& row : rows) {
        if (row.size() != columns.size()) {
            QStringList quoted;
            for (const auto& column : columns)
                quoted << QLatin1Char('"') + column + QLatin1Char('"');
            throw SqliteError(SQLITE_ERROR, QStringLiteral("All rows must have %1 values matching columns: [%2]")
                                                .arg(columns.size())
                                                .arg(quoted.join(QStringLiteral(", "))));
        }
    }
    const QStringList columnList(columns.begin(), columns.end());
    QStringList marks;
    for (std::size_t i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    const QString placeholder = QLatin1Char('(') + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
    QString conflict;
    // For columns id and title with id as the conflict column, this adds " ON CONFLICT(id) DO
    // UPDATE SET title = excluded.title", where excluded is the incoming row. Without a conflict
    // column, a duplicate key is an error.
    if (conflictColumn) {
        QStringList assignments;
        for (const auto& column : columns)
            if (column != *conflictColumn)
                assignments << column + QStringLiteral(" = excluded.") + column;
        conflict = QStringLiteral(" ON CONFLICT(%1) DO UPDATE SET %2")
                       .arg(*conflictColumn, assignments.join(QStringLiteral(", ")));
    }
    // A chunk size of zero or less becomes 1, as a step of zero would never end the loop. Five
    // rows in chunks of 2 make statements of 2, 2 and 1 rows; chunk size times columns must stay
    // within SQLite's limit on bound parameters.
    const std::size_t size = std::size_t(std::max(1, chunkSize));
    for (std::size_t start = 0; start < rows.size(); start += size) {
        const std::size_t end = std::min(rows.size(), start + size);
        QStringList placeholders;
        for (std::size_t i = start; i < end; ++i)
            placeholders << placeholder;
        auto statement = connection.prepare(
            QStringLiteral("INSERT INTO %1 (%2) VALUES %3%4")
                .arg(table, columnList.join(QStringLiteral(", ")), placeholders.join(QStringLiteral(", ")), conflict));
        // SQLite numbers parameters from 1. With three columns, the first row binds 1 to 3 and the
        // second starts at 4.
        int index = 1;
        for (std::size_t i = start; i < end; ++i) {
            statement.bindAll(rows[i], index);
            index += int(columns.size());
        }
        statement.run();
    }
    // Counts the rows passed in, whether they were inserted or updated an existing row.
    return qint64(rows.size());
}

} // namespace velm
