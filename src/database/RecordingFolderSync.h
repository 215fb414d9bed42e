#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace velm {

class RecordingFolderReader;
class RecordingRepository;
class SqlConnection;

/// Keeps the database in step with the recording folders, the primary
/// record: a full sync that builds a row for every folder with a readable
/// meta.json, and an incremental pass that drops rows whose folder is gone
/// and adds rows for folders the database lacks. Runs on the calling thread
/// (a background executor); blocking.
class RecordingFolderSync {
public:
    static constexpr auto kFullSyncMarker = "initial_stat_backfill";

    RecordingFolderSync(const RecordingRepository& repository, const RecordingFolderReader& reader,
                        std::function<QString()> recordingsFolder);

    /// The names in a folder (hidden ones included); none when it cannot be
    /// listed.
    static std::optional<QStringList> listFolder(const QString& folder, QString* error = nullptr);

    /// Whether a full sync has completed for this database.
    bool hasCompletedFullSync() const;
    /// Rows for every folder; records the marker on success.
    bool syncAllRecordings() const;
    void incrementalSync() const;
    /// Deletes the rows whose folder is gone, compared by name. An empty or
    /// unlistable folder deletes nothing. Returns the rows removed.
    qint64 cleanupOrphanedRecordings() const;
    /// Adds rows for folders without one; returns the rows added.
    qint64 backfillMissingRecordings() const;

    static QStringList findFoldersMissingFromDatabase(SqlConnection& db, const QStringList& folderNames);
    static QSet<QString> folderNamesInDatabase(SqlConnection& db);
    static qint64 deleteOrphanedRows(SqlConnection& db, const QStringList& folderNames);

private:
    const RecordingRepository& m_repository;
    const RecordingFolderReader& m_reader;
    std::function<QString()> m_recordingsFolder;
};

} // namespace velm
