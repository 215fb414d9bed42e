#pragma once

#include <QMetaObject>
#include <QString>

#include <functional>
#include <optional>

class QObject;

namespace velm {

class UserDefaults;

/// The user's own folders that the application folders are placed in.
struct SystemFolders {
    QString home;      ///< $HOME
    QString documents; ///< XDG documents folder (user-dirs.dirs), else ~/Documents
    QString dataHome;  ///< $XDG_DATA_HOME when absolute, else ~/.local/share

    /// Read from the environment now.
    static SystemFolders fromEnvironment();
};

/// Where the application keeps its files: the Application Support folder
/// (machine-local data: database, caches, models) and the user data folder
/// (modes, settings, model configurations, recordings), whose parent the user
/// may move. Every call resolves the folders anew, so a moved user data folder
/// takes effect at the next file operation. Any thread; all calls are
/// synchronous.
class AppFolders {
public:
    static constexpr auto kFolderName = "velmorandine";
    /// User-defaults key holding the user data parent as a path.
    static constexpr auto kAppFolderDirectoryKey = "appFolderDirectory";
    static constexpr auto kHasLaunchedBeforeKey = "hasLaunchedBefore";
    static constexpr auto kCompletedOnboardingKey = "completedOnboarding";

    enum class MoveResult {
        moved,
        noCurrentFolder,   ///< nothing was moved
        destinationExists, ///< nothing was moved, the location is unchanged
        failed,            ///< the data stays (complete) where it was; the location is unchanged
    };

    /// Without `folders`, the system folders are read from the environment at
    /// every call.
    explicit AppFolders(UserDefaults& defaults, std::optional<SystemFolders> folders = std::nullopt);

    /// The parent of the user data folder: the stored "appFolderDirectory"
    /// when it is an absolute path; otherwise the documents folder for an installation used
    /// before, else the home folder, which is then stored.
    QString appDataParentDirectory() const;

    /// The user data folder (parent + "velmorandine"); nothing is created.
    QString userDataFolder() const;

    /// A subfolder of the user data folder, created on demand with its
    /// parents; a creation failure is logged and the path returned anyway.
    QString appSubfolder(const QString& name) const;

    /// $XDG_DATA_HOME/velmorandine, created on demand; a creation failure is
    /// logged and the path returned anyway.
    QString applicationSupportFolder() const;

    /// The user data folder when its parent exists or can be created; none
    /// (logged) otherwise. The folder itself is not created.
    std::optional<QString> currentAppFolder() const;

    /// Moves the user data folder into `parentPath`. Only a completed move
    /// stores the new location; a conflict or a failure shows an alert, keeps
    /// the stored location and leaves the data where it is; a relative
    /// `parentPath` is a failure. Any thread; the
    /// alerts appear on the main thread.
    MoveResult moveAppFolder(const QString& parentPath) const;

    /// Calls `handler` with the user data folder each time its stored
    /// location changes (a completed move), on the context's thread, until
    /// `context` is destroyed. For services that keep a path or a watcher
    /// on the folder: they re-point there. The handler may see the folder it
    /// already uses (the first resolution stores the location too).
    QMetaObject::Connection observeUserDataFolder(QObject* context,
                                                  std::function<void(const QString& folder)> handler) const;

private:
    SystemFolders systemFolders() const;

    UserDefaults& m_defaults;
    std::optional<SystemFolders> m_folders;
};

} // namespace velm
