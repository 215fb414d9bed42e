#include "app/ModeFileNotice.h"

#include "modes/ModeManager.h"
#include "modes/SettingsManager.h"
#include "platform/DesktopNotifications.h"
#include "util/UserDefaults.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace velm {

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("ModeFileNotice", text);
}

/// `fileName` in `folder` (as the user reads it, "the modes folder") could
/// not be read and was moved aside as `keptAs`, or left as it is.
DesktopNotice noticeFor(const QString& title, const QString& folder, const QString& fileName, const QString& keptAs)
{
    if (keptAs.isEmpty())
        return {title,
                tr("“%1” in %2 could not be read. It is left as it is, and the default settings are used until it "
                   "can be read again.")
                    .arg(fileName, folder),
                {}};
    return {title,
            tr("“%1” could not be read and was moved aside as “%2” in %3, so that nothing is written over it. "
               "Give it back its name to use it again.")
                .arg(fileName, keptAs, folder),
            {}};
}

DesktopNotice noticeFor(const ModeManager::UnreadableModeFile& file)
{
    return noticeFor(tr("A mode could not be read"), tr("the modes folder"), file.fileName, file.keptAs);
}

DesktopNotice noticeFor(const UnreadableSettingsFile& file, const QString& folder)
{
    return noticeFor(tr("Settings could not be read"), folder, QFileInfo(file.path).fileName(),
                     file.keptAs.isEmpty() ? QString() : QFileInfo(file.keptAs).fileName());
}

} // namespace

void tellUnreadableModeFiles(ModeManager& modes, DesktopNotifications& notifications)
{
    for (const ModeManager::UnreadableModeFile& file : modes.unreadableModeFiles())
        notifications.show(noticeFor(file));
    QObject::connect(
        &modes, &ModeManager::unreadableModeFileKept, &modes,
        [&notifications](const ModeManager::UnreadableModeFile& file) { notifications.show(noticeFor(file)); });
}

void tellUnreadableSettingsFiles(SettingsManager& settings, const UserDefaults& defaults,
                                 DesktopNotifications& notifications)
{
    if (const std::optional<UnreadableSettingsFile> file = defaults.unreadableFile())
        notifications.show(noticeFor(*file, QFileInfo(file->path).absolutePath()));
    const QString settingsFolder = tr("the settings folder");
    for (const UnreadableSettingsFile& file : settings.unreadableFiles())
        notifications.show(noticeFor(file, settingsFolder));
    QObject::connect(&settings, &SettingsManager::unreadableFileKept, &settings,
                     [&notifications, settingsFolder](const UnreadableSettingsFile& file) {
                         notifications.show(noticeFor(file, settingsFolder));
                     });
}

} // namespace velm
