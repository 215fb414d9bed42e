#pragma once

#include "catalog/FileSyncQueue.h"
#include "cloud/FilesyncService.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

class QTimer;

namespace velm {

class AccountManager;
class NotificationCenter;
class UserDefaults;
class Vault;

/// Asks the user which copy of a file to keep when a server copy would
/// replace a local edit ("Updated File Detected"). The desktop implements it
/// with a modal warning box; tests script it.
class FilesyncConflictPrompt {
public:
    virtual ~FilesyncConflictPrompt() = default;
    /// True: "Keep My Version"; false: "Use Backup Version". Main thread only.
    virtual QCoro::Task<bool> askKeepLocalVersion(QString syncPath) = 0;
};

/// The optional sync of the settings, mode and model files between the
/// user's machines: every minute it applies the server's changes, then sends
/// the queued uploads and deletions. Main thread only.
///
/// Queued paths and changes that failed to apply are kept in the user
/// defaults, so a quit loses nothing: they are sent or fetched again at the
/// next start. Sync never runs without an account key (the files would be
/// sealed under a key anyone can derive); `disabledReason` then says why.
class FilesyncManager : public QObject, public FileSyncQueue {
    Q_OBJECT
    Q_PROPERTY(bool filesyncEnabled READ filesyncEnabled WRITE setFilesyncEnabled NOTIFY filesyncEnabledChanged)
    Q_PROPERTY(bool isEnabling READ isEnabling NOTIFY isEnablingChanged)
    Q_PROPERTY(QString disabledReason READ disabledReason NOTIFY disabledReasonChanged)
public:
    static constexpr auto kEnabledKey = "filesyncEnabled";
    static constexpr auto kLastCounterKey = "lastCounter";
    static constexpr auto kPendingUploadsKey = "filesyncPendingUploads";
    static constexpr auto kPendingDeletesKey = "filesyncPendingDeletes";
    static constexpr auto kFailedChangesKey = "filesyncFailedChanges";

    /// `appFolder` gives the user data folder; it is asked at every file
    /// operation, so a moved folder is followed.
    FilesyncManager(FilesyncService& service, AccountManager& account, Vault& vault, UserDefaults& defaults,
                    NotificationCenter& notifications, FilesyncConflictPrompt& prompt,
                    std::function<QString()> appFolder, QObject* parent = nullptr);
    ~FilesyncManager() override;

    bool filesyncEnabled() const;
    void setFilesyncEnabled(bool enabled);
    bool isEnabling() const { return m_isEnabling; }
    QString disabledReason() const { return m_disabledReason; }
    qint64 lastCounter() const;
    bool isPeriodicSyncRunning() const;
    bool isCycleRunning() const { return m_cycleRunning; }

    void setSyncInterval(std::chrono::milliseconds interval);

    /// At launch: resumes the periodic sync when the switch is on.
    void startIfEnabled();

    void queueUpload(const QString& path) override;
    void queueDelete(const QString& path) override;
    QSet<QString> pendingUploads() const { return m_uploadQueue; }
    QSet<QString> pendingDeletes() const { return m_deleteQueue; }

    /// Switching on: creates the cloud user, then the initial sync; throws
    /// (and turns the switch off) when that fails or no account key is stored.
    QCoro::Task<void> enableFilesync();
    void disableFilesync();
    /// One cycle: remote changes, then uploads, then deletions.
    QCoro::Task<void> runCycle();
    QCoro::Task<void> checkForRemoteUpdates();

signals:
    void filesyncEnabledChanged(bool enabled);
    void isEnablingChanged(bool enabling);
    void disabledReasonChanged(const QString& reason);
    /// A cycle finished (tests and the settings pane).
    void cycleFinished();

private:
    QCoro::Task<void> performInitialSync();
    QCoro::Task<void> crawlRegistryFolders();
    void startPeriodicSync();
    void stopPeriodicSync();
    QCoro::Task<void> syncRemoteChanges();
    QCoro::Task<void> applyRemoteUpdates(QList<FileUpdateStatus> changes);
    QCoro::Task<void> applyRemoteUpdate(FileUpdateStatus change);
    QCoro::Task<void> processUploadQueue();
    QCoro::Task<void> processDeleteQueue();
    QCoro::Task<void> uploadFile(QString relativePath, int attempt);
    QCoro::Task<void> deleteRemoteFile(QString relativePath);
    QCoro::Task<bool> hasAccountKey();
    void refuseWithoutAccountKey();

    void setLastCounter(qint64 counter);
    void setIsEnabling(bool enabling);
    void setDisabledReason(const QString& reason);
    void saveQueues();
    void saveFailedChanges();
    /// The user data folder now.
    QString appFolder() const;

    FilesyncService& m_service;
    AccountManager& m_account;
    Vault& m_vault;
    UserDefaults& m_defaults;
    NotificationCenter& m_notifications;
    FilesyncConflictPrompt& m_prompt;
    std::function<QString()> m_appFolder;
    bool m_isEnabling = false;
    QString m_disabledReason;
    QSet<QString> m_uploadQueue;
    QSet<QString> m_deleteQueue;
    QSet<QString> m_uploadsInFlight; ///< Taken from the queue, not yet on the server.
    QSet<QString> m_deletesInFlight;
    QList<FileUpdateStatus> m_failedChanges;
    std::unique_ptr<QTimer> m_timer;
    bool m_cycleRunning = false;
    std::chrono::milliseconds m_interval{60000};
};

} // namespace velm
