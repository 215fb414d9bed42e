#pragma once

#include "database/RecordingContext.h"
#include "database/RecordingFilters.h"
#include "database/RecordingTable.h"

#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace velm {

class DatabaseManager;
class NotificationCenter;

/// The recording store over the database queue. Operations that take a
/// connection run inside a unit their caller holds; the others open their
/// own unit and behave as over an empty database when the database is not
/// open. Blocking calls: any thread but the main thread.
class RecordingRepository {
public:
    /// Called after a save that may start the organisation statistics sync,
    /// with the organisation id. Any thread.
    using StatsSyncTrigger = std::function<void(const QString& organizationId)>;

    RecordingRepository(DatabaseManager& database, NotificationCenter* notifications);

    DatabaseManager& database() const { return m_database; }
    NotificationCenter* notifications() const { return m_notifications; }
    void setStatsSyncTrigger(StatsSyncTrigger trigger) { m_statsSyncTrigger = std::move(trigger); }

    // Queries (all throw the database's errors except fetchRecording).
    /// Without `texts`, the row alone: a meeting's texts are megabytes.
    static std::optional<RecordingTable> fetchRecording(const QString& folderName, SqlConnection& db,
                                                        bool texts = true);
    static std::vector<RecordingTable> fetchPage(const std::optional<QString>& kind, bool descending, qint64 limit,
                                                 qint64 offset, SqlConnection& db);
    static std::vector<RecordingTable> searchPage(const QString& matchExpression, const std::optional<QString>& kind,
                                                  bool descending, qint64 limit, qint64 offset, SqlConnection& db);
    static std::vector<RecordingTable> searchAll(const QString& matchExpression, const std::optional<QString>& kind,
                                                 bool descending, SqlConnection& db);
    static std::vector<RecordingTable> fetchAll(const std::optional<QString>& kind, bool includeText,
                                                SqlConnection& db);
    static qint64 count(const std::optional<QString>& kind, SqlConnection& db);
    static qint64 countMatching(const QString& matchExpression, const std::optional<QString>& kind, SqlConnection& db);
    static QStringList folderNames(const QString& kind, SqlConnection& db);
    static std::vector<RecordingTable> fetchMeetingsPage(const RecordingFilters& filters, qint64 offset, qint64 limit,
                                                         bool descending, SqlConnection& db);
    struct Query {
        QString sql;
        std::vector<SqlValue> arguments;
    };
    static Query searchPageQuery(const QString& matchExpression, const std::optional<QString>& kind, bool descending,
                                 qint64 limit, qint64 offset, bool walkDateIndex);
    /// Whether a search page is cheaper cut by walking the date index than
    /// by looking every match up.
    static bool shouldWalkDateIndex(const QString& matchExpression, qint64 limit, qint64 offset, SqlConnection& db);
    static Query meetingsPageQuery(const RecordingFilters& filters, qint64 offset, qint64 limit, bool descending,
                                   const QDateTime& now = QDateTime::currentDateTimeUtc(),
                                   const QTimeZone& zone = QTimeZone::systemTimeZone());
    /// Rows of a statement; a row that does not decode is logged and skipped.
    static std::vector<RecordingTable> fetchRows(const QString& sql, const std::vector<SqlValue>& arguments,
                                                 SqlConnection& db);

    /// Writes rows built from folders: a folder that already has a row keeps
    /// its id, and its full-text row is replaced, never duplicated. Returns
    /// the number of rows given.
    static qint64 upsertRecordings(std::vector<RecordingTable> rows, SqlConnection& db);

    // Writes.
    /// Saves one row and its full-text entry in one transaction; observers
    /// hear "DBRecordingUpdate" only after the commit. None when the database
    /// is not open. Throws the database error.
    std::optional<RecordingTable> saveRecording(RecordingTable row, const RecordingContext& context) const;
    /// The body of a save inside the caller's write unit; returns the row
    /// with the id it has in the database.
    RecordingTable upsertRecording(RecordingTable row, SqlConnection& db) const;
    /// Deletes the rows of these folders in one transaction; returns the
    /// number of names given. Throws the database error.
    qint64 deleteRecordingRows(const QStringList& folderNames) const;
    /// Deletes every row; returns how many there were.
    qint64 deleteAllRecordingRows() const;
    static void deleteRecordingRow(const QUuid& id, SqlConnection& db);
    /// Records why a folder's files were found damaged (empty: they are
    /// whole again); true when its row changed.
    static bool setDamagedReason(const QString& folderName, const QString& reason, SqlConnection& db);

    /// Whether a language-model save may start the statistics sync.
    static bool shouldStartStatsSync(const RecordingTable& row, const RecordingContext& context);

private:
    void postUpdate(SqlConnection& db, const std::optional<RecordingTable>& row) const;

    DatabaseManager& m_database;
    NotificationCenter* m_notifications;
    StatsSyncTrigger m_statsSyncTrigger;
};

/// Consecutive slices of at most `size` names, in order.
std::vector<QStringList> chunked(const QStringList& names, qsizetype size);

} // namespace velm
