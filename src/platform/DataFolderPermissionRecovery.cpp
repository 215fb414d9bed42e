/*
 * Repeats an alert about the unreadable data folder until the folder can be read or the user gives
 * up. A request from any thread is posted to the main thread, where each round presents the alert,
 * resets the privacy decision and probes the folder. Once the folder lists, the shared
 * access-denied flag is cleared and the caller's reload runs. If the reload sets that flag again,
 * another round starts.
 */
#include "platform/DataFolderPermissionRecovery.h"

#include "platform/PrivacyPermissions.h"
#include "util/AppFolders.h"
#include "util/DataFolderAccess.h"
#include "util/Logger.h"
#include "util/MainThread.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

#include <cerrno>
#include <cstring>

#include <dirent.h>

namespace velm {

namespace {

constexpr auto kContext = "settings.advanced.storageAndSync";

// Returns 0 only when the folder opens and reads to its end, so a failure halfway counts as
// unreadable too. The files inside are not opened.
int listFolder(const QString& path)
{
    DIR* directory = ::opendir(QFile::encodeName(path).constData());
    if (!directory)
        return errno;
    // readdir answers null both at the end and on an error, and only errno tells them apart.
    // Without this reset a stale value would look like a failure.
    errno = 0;
    while (::readdir(directory)) {
    }
    // Saved first because closedir may overwrite errno.
    const int error = errno;
    ::closedir(directory);
    return error;
}

QString systemText(int errorNumber)
{
    return QString::fromUtf8(std::strerror(errorNumber));
}

// A message box needs a QApplication; with a plain QCoreApplication, or no instance, the cast
// gives null. On the offscreen and minimal platforms a modal box would wait with nobody able to
// answer it.
bool hasDisplay()
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return false;
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

} // namespace

DataFolderAlertPresenter::Choice MessageBoxDataFolderAlertPresenter::present(const DataFolderAlert& alert)
{
    const QString details =
        alert.text + QStringLiteral("\n\n")
        + QCoreApplication::translate(kContext, "Folder: %1",
                                      "Context: settings.advanced.storageAndSync; App-folder permission recovery, "
                                      "the folder that cannot be read.")
              .arg(alert.folderPath)
        + QLatin1Char('\n')
        + QCoreApplication::translate(kContext, "Owner: %1",
                                      "Context: settings.advanced.storageAndSync; App-folder permission recovery, "
                                      "the user who owns the folder.")
              .arg(alert.owner)
        + QLatin1Char('\n')
        + QCoreApplication::translate(kContext, "Problem: %1",
                                      "Context: settings.advanced.storageAndSync; App-folder permission recovery, "
                                      "the system's reason.")
              .arg(alert.problem);
    if (!hasDisplay()) {
        logErrorMessage("[DataFolder]", alert.title, details);
        // Answering retry here would keep the recovery loop spinning while the folder stays
        // unreadable.
        return Choice::dismiss;
    }
    QMessageBox box(QMessageBox::Critical, QString(), alert.title);
    box.setInformativeText(details);
    QPushButton* retry = box.addButton(alert.retryButton, QMessageBox::AcceptRole);
    box.addButton(alert.dismissButton, QMessageBox::RejectRole);
    box.setDefaultButton(retry);
    box.show();
    box.raise();
    box.activateWindow();
    box.exec();
    // Anything but the retry button, closing the box included, counts as dismiss.
    return box.clickedButton() == retry ? Choice::retry : Choice::dismiss;
}

DataFolderPermissionRecovery::DataFolderPermissionRecovery(const AppFolders& folders, PrivacyPermissions& privacy,
                                                           DataFolderAlertPresenter& presenter, QString applicationId,
                                                           FolderProbe probe)
    : m_folders(folders),
      m_privacy(privacy),
      m_presenter(presenter),
      m_applicationId(std::move(applicationId)),
      m_probe(probe ? std::move(probe) : FolderProbe(&listFolder))
{
}

void DataFolderPermissionRecovery::showDataFolderPermissionAlert(std::function<void()> onRecovered)
{
    // The posted call uses this object later, so it must still exist when the main thread gets to
    // it.
    postToMain([this, onRecovered = std::move(onRecovered)] { run(onRecovered); });
}

bool DataFolderPermissionRecovery::run(const std::function<void()>& onRecovered)
{
    const QString folder = m_folders.userDataFolder();
    // No probe has run before the first alert, so that one shows the permission-denied text.
    int problem = EACCES;
    for (;;) {
        if (m_presenter.present(makeAlert(folder, problem)) == DataFolderAlertPresenter::Choice::dismiss)
            return false;
        if (!m_applicationId.isEmpty())
            m_privacy.resetPrivacyPermission(QString::fromLatin1(kDocumentsFolderService), m_applicationId);
        problem = m_probe(folder);
        if (problem != 0) {
            logErrorMessage("[DataFolder] Still cannot read " + folder + ": " + systemText(problem));
            // The next alert names this new problem: if the folder was deleted meanwhile, ENOENT
            // replaces EACCES.
            continue;
        }
        // Cleared before the reload, because clearing it afterwards would wipe a denial the reload
        // reports and the check below would see success.
        dataFolderAccessDenied().set(false);
        if (onRecovered)
            onRecovered();
        // The reload reads the files themselves; a file that is still
        // unreadable sets the flag again, and the user is told again.
        if (!dataFolderAccessDenied().get())
            return true;
        // The folder itself lists, and the flag carries no error number, so the next alert falls
        // back to the permission text.
        problem = EACCES;
    }
}

DataFolderAlert DataFolderPermissionRecovery::makeAlert(const QString& folder, int problem) const
{
    DataFolderAlert alert;
    alert.title = QCoreApplication::translate(
        kContext, "Velmorandine can't access its data folder",
        "Context: settings.advanced.storageAndSync; App-folder permission recovery alert title.");
    alert.text = QCoreApplication::translate(
        kContext,
        "Velmorandine is blocked from reading its settings, so your settings and modes can't load.\n\n"
        "Make sure your user can read the folder below and everything in it, then click Try Again.",
        "Context: settings.advanced.storageAndSync; App-folder permission recovery instructions.");
    alert.folderPath = folder;
    const QString owner = QFileInfo(folder).owner();
    alert.owner = owner.isEmpty() ? QCoreApplication::translate(kContext, "unknown",
                                                                "Context: settings.advanced.storageAndSync; "
                                                                "App-folder permission recovery, owner not known.")
                                  : owner;
    alert.problem = systemText(problem);
    alert.retryButton = QCoreApplication::translate(
        kContext, "Try Again", "Context: settings.advanced.storageAndSync; App-folder permission recovery action.");
    alert.dismissButton = QCoreApplication::translate(
        kContext, "Dismiss",
        "Context: settings.advanced.storageAndSync; App-folder permission recovery secondary action.");
    return alert;
}

} // namespace velm
