#pragma once

#include <QString>

#include <functional>

namespace velm {

class AppFolders;
class PrivacyPermissions;

/// What the data-folder alert shows.
struct DataFolderAlert {
    QString title;
    QString text;       ///< why nothing loads and what to do
    QString folderPath; ///< the user data folder
    QString owner;      ///< its owner's user name, or "unknown"
    QString problem;    ///< the system's text for the last failure
    QString retryButton;
    QString dismissButton;
};

/// Shows the alert and returns the user's choice. Main thread.
class DataFolderAlertPresenter {
public:
    enum class Choice { retry, dismiss };
    virtual ~DataFolderAlertPresenter() = default;
    virtual Choice present(const DataFolderAlert& alert) = 0;
};

/// A modal critical QMessageBox brought to the front. Without a display it
/// logs the alert and answers dismiss.
class MessageBoxDataFolderAlertPresenter final : public DataFolderAlertPresenter {
public:
    Choice present(const DataFolderAlert& alert) override;
};

/// Recovers from a user data folder that cannot be read: tells the user
/// which folder and owner are involved, resets the system's privacy decision
/// where there is one, and reads the folder again on request. A successful
/// read clears dataFolderAccessDenied and runs the caller's reload.
class DataFolderPermissionRecovery {
public:
    /// 0 when the folder can be listed, else the error number. Tests inject
    /// denials through it (a root test process is never denied).
    using FolderProbe = std::function<int(const QString& path)>;

    static constexpr auto kDocumentsFolderService = "SystemPolicyDocumentsFolder";

    /// An empty probe lists the folder for real.
    DataFolderPermissionRecovery(const AppFolders& folders, PrivacyPermissions& privacy,
                                 DataFolderAlertPresenter& presenter, QString applicationId, FolderProbe probe = {});

    /// Schedules the alert on the main thread and returns at once. Any thread.
    void showDataFolderPermissionAlert(std::function<void()> onRecovered);

    /// The alert flow itself: repeats while the user asks to try again and the
    /// folder stays unreadable. True when it recovered. Main thread.
    bool run(const std::function<void()>& onRecovered);

private:
    DataFolderAlert makeAlert(const QString& folder, int problem) const;

    const AppFolders& m_folders;
    PrivacyPermissions& m_privacy;
    DataFolderAlertPresenter& m_presenter;
    QString m_applicationId;
    FolderProbe m_probe;
};

} // namespace velm
