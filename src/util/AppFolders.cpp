/*
 * Resolves the machine-local support folder and the movable user data folder, and moves the
 * latter. No path is cached: the user data methods start from appDataParentDirectory, which reads
 * the parent from the user defaults and stores a default there when it finds no usable one. That
 * stored key is the shared state: moveAppFolder changes it once the data is in place or there was
 * nothing to move, and observeUserDataFolder passes changes on. The system paths come from the
 * constructor or, without them, from the environment at each call.
 */
#include "util/AppFolders.h"

#include "util/CrashReporter.h"
#include "util/CriticalAlert.h"
#include "util/FileUtilities.h"
#include "util/Logger.h"
#include "util/UserDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include <fcntl.h>

namespace velm {

namespace {

constexpr auto kAlertContext = "settings.advanced.storageAndSync";

QString folderName()
{
    return QString::fromLatin1(AppFolders::kFolderName);
}

std::string folderNativePath(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

QString describe(const std::error_code& error)
{
    return QString::fromStdString(error.message());
}

/// Creates `path` with its missing parents; an existing folder is fine.
std::error_code createFolder(const QString& path)
{
    std::error_code error;
    std::filesystem::create_directories(folderNativePath(path), error);
    // QFileInfo follows links, so a link to a folder passes, while a file in the folder's place
    // becomes an error here even if create_directories reported none.
    if (!error && !QFileInfo(path).isDir())
        error = std::make_error_code(std::errc::not_a_directory);
    return error;
}

/// Renames within one file system; across file systems copies and then
/// removes the source. A failed copy removes its partial destination, so the
/// data is complete at exactly one place afterwards.
std::error_code moveItem(const QString& from, const QString& to)
{
    const std::string source = folderNativePath(from);
    const std::string destination = folderNativePath(to);
    // With RENAME_NOREPLACE the kernel refuses an existing destination in the same step as the
    // rename, so something created there after the caller's check gives EEXIST instead of being
    // replaced.
    int result = ::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, destination.c_str(), RENAME_NOREPLACE);
    // EINVAL can mean that the file system does not support the flag, ENOSYS that the kernel lacks
    // the call; a plain rename is tried then. Moving a folder into itself gives EINVAL too, and
    // the second call fails the same way, so the error still reaches the caller.
    if (result != 0 && (errno == EINVAL || errno == ENOSYS))
        result = ::rename(source.c_str(), destination.c_str());
    if (result == 0)
        return {};
    // errno comes from the last rename tried. EXDEV, source and destination on different file
    // systems, is the one error that copying can get round.
    if (errno != EXDEV)
        return {errno, std::generic_category()};

    std::error_code error;
    std::filesystem::copy(source, destination,
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks,
                          error);
    if (error) {
        // A separate error code keeps the clean-up from overwriting the reason the copy failed.
        std::error_code ignored;
        std::filesystem::remove_all(destination, ignored);
        return error;
    }
    // The copy is complete by now, so a failed removal is logged and still counts as success:
    // reported as a failure, it would leave the stored location at a source that may be partly
    // deleted.
    std::filesystem::remove_all(source, error);
    if (error)
        logErrorMessage("Moved app folder, but could not remove the old copy at " + from + ':', describe(error));
    return {};
}

} // namespace

SystemFolders SystemFolders::fromEnvironment()
{
    SystemFolders folders;
    folders.home = QDir::homePath();
    folders.documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folders.documents.isEmpty())
        folders.documents = QDir(folders.home).filePath(QStringLiteral("Documents"));
    const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    // An unset or empty variable is not absolute either, so it takes the fallback as well.
    folders.dataHome = QDir::isAbsolutePath(dataHome) ? dataHome
                                                      : QDir(folders.home).filePath(QStringLiteral(".local/share"));
    return folders;
}

AppFolders::AppFolders(UserDefaults& defaults, std::optional<SystemFolders> folders)
    : m_defaults(defaults), m_folders(std::move(folders))
{
}

SystemFolders AppFolders::systemFolders() const
{
    return m_folders ? *m_folders : SystemFolders::fromEnvironment();
}

QString AppFolders::appDataParentDirectory() const
{
    const QString key = QString::fromLatin1(kAppFolderDirectoryKey);
    const QVariant stored = m_defaults.value(key);
    // An empty or relative path would put the user's data under whatever the
    // working directory happens to be: such a value counts as absent.
    if (stored.typeId() == QMetaType::QString && QDir::isAbsolutePath(stored.toString()))
        return stored.toString();

    const SystemFolders folders = systemFolders();
    const bool usedBefore = QFileInfo::exists(QDir(folders.documents).filePath(folderName()))
                            || m_defaults.boolValue(QString::fromLatin1(kHasLaunchedBeforeKey))
                            || m_defaults.boolValue(QString::fromLatin1(kCompletedOnboardingKey));
    const QString parent = usedBefore ? folders.documents : folders.home;
    // Stored at once because the signs of earlier use can change: a first run resolves to home,
    // but with hasLaunchedBefore set later the same test would choose documents and lose sight of
    // the data in home.
    m_defaults.setValue(key, parent);
    return parent;
}

QString AppFolders::userDataFolder() const
{
    return QDir(appDataParentDirectory()).filePath(folderName());
}

QString AppFolders::appSubfolder(const QString& name) const
{
    const QString path = QDir(userDataFolder()).filePath(name);
    // createFolder returns an error code, which is true on failure, so the message is logged when
    // creation was tried and failed.
    if (!QFileInfo::exists(path) && createFolder(path))
        logErrorMessage("Could not create directory at " + path);
    return path;
}

QString AppFolders::applicationSupportFolder() const
{
    const QString path = QDir(systemFolders().dataHome).filePath(folderName());
    if (!QFileInfo::exists(path)) {
        if (const std::error_code error = createFolder(path)) {
            logError("Could not create folder at " + path);
            crashReporter().captureError(std::system_error(error, folderNativePath(path)));
        }
    }
    return path;
}

std::optional<QString> AppFolders::currentAppFolder() const
{
    const QString parent = appDataParentDirectory();
    const QString folder = QDir(parent).filePath(folderName());
    if (QFileInfo::exists(parent))
        return folder;
    if (const std::error_code error = createFolder(parent)) {
        logErrorMessage("Failed to create app folder: " + describe(error));
        return std::nullopt;
    }
    return folder;
}

AppFolders::MoveResult AppFolders::moveAppFolder(const QString& parentPath) const
{
    // This may create a missing parent but not the folder itself, so hasData below can still be
    // false.
    const std::optional<QString> current = currentAppFolder();
    if (!current) {
        logErrorMessage("Could not get the current app folder directory");
        return MoveResult::noCurrentFolder;
    }
    const QString destination = QDir(parentPath).filePath(folderName());
    const bool absolute = QDir::isAbsolutePath(parentPath);
    // exists follows links and is false for a dangling one, so isSymLink is asked too. A
    // parentPath equal to the present parent also ends here once the folder exists.
    if (absolute && (QFileInfo::exists(destination) || QFileInfo(destination).isSymLink())) {
        showCriticalAlert(
            QCoreApplication::translate(kAlertContext, "Folder already exists",
                                        "Context: settings.advanced.storageAndSync; App-folder move conflict alert title."),
            QCoreApplication::translate(
                kAlertContext,
                "A velmorandine folder already exists in this directory! Please choose a different location or move "
                "the folder.",
                "Context: settings.advanced.storageAndSync; App-folder move conflict recovery details."));
        return MoveResult::destinationExists;
    }

    // Nothing stored yet: there is nothing to move, only the location changes.
    const bool hasData = QFileInfo::exists(*current) || QFileInfo(*current).isSymLink();
    // A relative location would be resolved against the working directory.
    const std::error_code error = !absolute ? std::make_error_code(std::errc::invalid_argument)
                                  : hasData ? moveItem(*current, destination)
                                            : std::error_code();
    if (error) {
        // The stored location keeps pointing at the data that is still there.
        logErrorMessage("Could not move app folder from " + *current + " to " + destination + ':', describe(error));
        showCriticalAlert(
            QCoreApplication::translate("settings.advanced.storageAndSync", "Could not move folder",
                                        "Context: settings.advanced.storageAndSync; App-folder move failure alert title."),
            QCoreApplication::translate(kAlertContext, "Error occured during app folder move: ",
                                        "Context: settings.advanced.storageAndSync; App-folder move failure details.")
                + describe(error) + QStringLiteral("\n\n")
                + QCoreApplication::translate(
                      kAlertContext, "Velmorandine keeps using the folder at %1.",
                      "Context: settings.advanced.storageAndSync; App-folder move failure, where the data stays.")
                      .arg(QDir::toNativeSeparators(*current)));
        return MoveResult::failed;
    }

    // Stored after the move, so that observers find the data in its new place. The parent is
    // stored, not the folder: for /data the files lie in /data/velmorandine, and userDataFolder
    // appends the name again.
    m_defaults.setValue(QString::fromLatin1(kAppFolderDirectoryKey), parentPath);
    logMessage("Moved app folder to", destination);
    return MoveResult::moved;
}

QMetaObject::Connection AppFolders::observeUserDataFolder(QObject* context,
                                                         std::function<void(const QString& folder)> handler) const
{
    // A copy: it refers only to the defaults, which own the connection.
    return m_defaults.observe(QString::fromLatin1(kAppFolderDirectoryKey), context,
                              [folders = *this, handler = std::move(handler)](const QVariant&) {
                                  // The changed value is the parent and may be unusable, so it is
                                  // ignored and the folder is resolved again.
                                  handler(folders.userDataFolder());
                              });
}

} // namespace velm
