#pragma once

#include "history/Recording.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

namespace QCoro {
template <typename T> class Task;
}

namespace velm {

class NotificationCenter;
class RecordingMetadataWriter;
class RecordingRepository;
class SerialExecutor;

/// The model of stored dictations that the history list and the home page
/// show: pages newest first, grouped by day, searchable, updated when a
/// recording is saved. Database reads run on the database's executor; the
/// state changes on the main thread. Main thread only.
class HistoryManager : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kInitialPageLimit = 100;
    static constexpr qint64 kBackgroundPageLimit = 300;
    /// Removes a recording folder; true when it is gone.
    using FolderRemover = std::function<bool(const QString& folderPath)>;

    HistoryManager(const RecordingRepository& repository, NotificationCenter& notifications,
                   const RecordingMetadataWriter& writer, QString recordingsFolder, QObject* parent = nullptr);
    ~HistoryManager() override;

    const QList<Recording>& recordings() const { return m_recordings; }
    const QList<RecordingDateGroup>& groupedRecordings() const { return m_groupedRecordings; }
    const QList<Recording>& recentRecordings() const { return m_recentRecordings; }
    bool hasMore() const { return m_hasMore; }
    bool isLoadingMore() const { return m_isLoadingMore; }
    qint64 currentOffset() const { return m_currentOffset; }
    const QString& currentSearchText() const { return m_currentSearchText; }

    QCoro::Task<void> search(QString text, bool force);
    QCoro::Task<void> loadNextPage();
    QCoro::Task<void> loadRecentRecordings(qint64 limit);
    std::optional<Recording> loadRecording(const QString& folderPath) const;
    QCoro::Task<void> handleRecordingSaved(QVariant object);

    /// Deletes one recording: its files first, its row only once they are
    /// gone. False (and the recording kept in the lists) when the folder
    /// could not be removed completely.
    QCoro::Task<bool> deleteRecording(Recording recording);
    void setFolderRemover(FolderRemover remover) { m_removeFolder = std::move(remover); }

    /// Deletes every dictation of a select-all (all of them when `searchText`
    /// is empty, which also clears folders the database does not know) but
    /// the excluded folders, folders being recorded now and any folder that
    /// is not known to be a dictation. Returns the rows deleted.
    QCoro::Task<qint64> deleteSelectAll(QString searchText, QSet<QString> excludedFolderNames);
    /// The folder names of the recordings in progress (from the session registry).
    void setActiveRecordingFolders(std::function<QStringList()> provider) { m_activeFolders = std::move(provider); }

    /// Changes a saved recording's meta.json through the recording's writer
    /// (one change at a time per recording), then its row, then announces
    /// "recordingSaved". A missing or unwritable meta.json is logged and
    /// reported through `metadataUpdateFailed`, never announced as saved.
    QCoro::Task<bool> updateMetadata(QString folderPath, std::function<void(RecordingMetadata&)> change);

signals:
    void metadataUpdateFailed(const QString& folderPath, const QString& message);
    void recordingsChanged();
    void recentRecordingsChanged();
    /// A deletion failed part-way; the text says which folder.
    void deletionFailed(const QString& message);

private:
    QCoro::Task<void> loadPage(QString text, bool initial, bool reset);
    void rebuildRecordingIndexCache();
    void insertIntoDateGroups(const Recording& recording);
    void removeFromDateGroups(const QUuid& id);
    void removeRecording(const QUuid& id);

    const RecordingRepository& m_repository;
    NotificationCenter& m_notifications;
    const RecordingMetadataWriter& m_writer;
    QString m_recordingsFolder;
    FolderRemover m_removeFolder;
    std::function<QStringList()> m_activeFolders;
    std::unique_ptr<SerialExecutor> m_metadataExecutor;

    QList<Recording> m_recordings;
    QList<Recording> m_recentRecordings;
    QList<RecordingDateGroup> m_groupedRecordings;
    QHash<QUuid, qsizetype> m_recordingIndexCache;
    bool m_hasMore = true;
    bool m_isLoadingMore = false;
    QString m_currentSearchText;
    qint64 m_currentOffset = 0;
};

} // namespace velm
