#pragma once

#include "database/SqliteConnection.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace velm {

class AppFolders;
class DatabaseQueue;

/// One schema step, applied once per database file inside its own
/// transaction, recorded by identifier.
struct DatabaseMigration {
    QString identifier;
    std::function<void(SqlConnection&)> body;
};

/// A column added by a rebuild of the full-text table, with its fill value.
struct FullTextColumn {
    QString name;
    QString fillExpression;
};

/// Owns the recording database file and its queue. Opening applies every
/// pending migration; when a migration fails, the database stays closed
/// (never used half-migrated) and the error is kept. A file that SQLite
/// finds corrupt is moved aside and a new one created, which the folder sync
/// then rebuilds from the recording folders.
class DatabaseManager {
public:
    static constexpr auto kFileName = "velmorandine.sqlite";
    static constexpr auto kBookkeepingTable = "schema_migrations";

    /// "database/velmorandine.sqlite" under the Application Support folder.
    static QString defaultFilePath(const AppFolders& folders);

    explicit DatabaseManager(QString filePath, std::vector<DatabaseMigration> migrations = standardMigrations());
    ~DatabaseManager();

    /// Opens and migrates once; later calls return the first outcome.
    /// Blocks the calling thread until the migrations are done.
    bool open();
    /// The queue, or null when the database is not open.
    DatabaseQueue* queue() const { return m_queue.get(); }
    bool isOpen() const { return m_queue != nullptr; }
    /// Why opening failed; empty when it did not.
    const QString& openError() const { return m_openError; }
    /// Where a corrupt file was moved; empty when none was.
    const QString& corruptFileMovedTo() const { return m_movedAside; }
    const QString& filePath() const { return m_filePath; }

    /// The schema's migrations, in order.
    static std::vector<DatabaseMigration> standardMigrations();
    /// Applies the pending `migrations` on `connection`, each in its own
    /// transaction; throws the first failure.
    static void migrate(SqlConnection& connection, const std::vector<DatabaseMigration>& migrations);
    static std::vector<QString> appliedMigrations(SqlConnection& connection);

    /// Marker rows of one-time jobs.
    static std::optional<qint64> hasRunMigration(const QString& name, SqlConnection& connection);
    static void recordMigration(const QString& name, SqlConnection& connection);

    /// Writes `rows` in statements of at most `chunkSize` rows; with a
    /// conflict column, a conflict updates every other column. Returns the
    /// number of rows given. Throws on a row of the wrong width (before
    /// anything is written) and on statement errors.
    static qint64 bulkUpsert(const QString& table, const std::vector<QString>& columns,
                             const std::vector<std::vector<SqlValue>>& rows, int chunkSize,
                             const std::optional<QString>& conflictColumn, SqlConnection& connection);

    /// Rebuilds recording_fts with `newColumns` appended, keeping every row.
    static void rebuildFullTextTable(const QString& backupTable, const std::vector<QString>& existingColumns,
                                     const std::vector<FullTextColumn>& newColumns, SqlConnection& connection);

private:
    void openAndMigrate();

    QString m_filePath;
    std::vector<DatabaseMigration> m_migrations;
    std::unique_ptr<DatabaseQueue> m_queue;
    bool m_opened = false;
    QString m_openError;
    QString m_movedAside;
};

} // namespace velm
