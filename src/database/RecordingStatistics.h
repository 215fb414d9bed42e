#pragma once

#include "database/RecordingTable.h"

#include <QDateTime>
#include <QStringList>

#include <optional>

namespace velm {

class DatabaseManager;

/// Usage figures of dictations recorded from the microphone: from the
/// statistics ledger (which outlives deleted recordings), or computed live
/// from table recording when the ledger cannot be read. Blocking calls: any
/// thread but the main thread.
class RecordingStatistics {
public:
    explicit RecordingStatistics(DatabaseManager& database) : m_database(database) {}

    /// Throws only when both the ledger and the live query fail.
    RecordingStats weeklyStats(const QDateTime& from, const QDateTime& to, double typingWordsPerMinute) const;
    RecordingStats allTimeStats(double typingWordsPerMinute) const;
    RecordingStats liveStats(const QDateTime& from, const QDateTime& to, double typingWordsPerMinute) const;
    /// Application names with the most dictations first.
    QStringList topApplications(const QDateTime& from, const QDateTime& to, qint64 limit) const;

    static RecordingStats ledgerStats(SqlConnection& db, const std::optional<QDateTime>& from,
                                      const std::optional<QDateTime>& to, double typingWordsPerMinute);
    static QStringList topApplications(SqlConnection& db, const QDateTime& from, const QDateTime& to, qint64 limit);

private:
    DatabaseManager& m_database;
};

} // namespace velm
