#pragma once

#include <QObject>

#include <atomic>
#include <memory>

class QTimer;

namespace velm {

class RecordingFolderSync;
class RecordingRetention;
class SerialExecutor;
class UserDefaults;

/// Starts the folder sync at launch and drives the hourly retention
/// cleanup. The passes run one at a time on a background executor; results
/// come back as signals on the main thread. Main thread only.
class RecordingMaintenance : public QObject {
    Q_OBJECT
public:
    static constexpr int kRetentionIntervalMs = 3600 * 1000;

    RecordingMaintenance(const RecordingFolderSync& sync, const RecordingRetention& retention, UserDefaults* defaults,
                         QObject* parent = nullptr);
    ~RecordingMaintenance() override;

    /// The folder sync, then the retention schedule (set up once).
    void startMaintenance();
    /// A full sync until one has completed, then incremental passes;
    /// nothing while a pass is running.
    void syncRecordingsIfNeeded();
    /// Keeps an hourly cleanup while a retention is in force; with `runNow`
    /// a cleanup also runs at once.
    void scheduleRetentionCleanup(bool runNow);

    bool isSyncRunning() const { return m_syncRunning.load(); }
    bool hasRetentionTimer() const;

signals:
    void fullSyncFinished(bool succeeded);
    void incrementalSyncFinished();
    void retentionCleanupFinished(qint64 foldersRemoved);

private:
    const RecordingFolderSync& m_sync;
    const RecordingRetention& m_retention;
    UserDefaults* m_defaults;
    std::unique_ptr<SerialExecutor> m_worker;
    std::atomic<bool> m_syncRunning{false};
    QTimer* m_retentionTimer = nullptr;
    bool m_observingDefaults = false;
};

} // namespace velm
