#include "app/ModeFileNotice.h"

#include "modes/ModeManager.h"
#include "platform/DesktopNotifications.h"

#include <QCoreApplication>

namespace velm {

namespace {

DesktopNotice noticeFor(const ModeManager::UnreadableModeFile& file)
{
    const QString title = QCoreApplication::translate("ModeFileNotice", "A mode could not be read");
    if (file.keptAs.isEmpty())
        return {title,
                QCoreApplication::translate("ModeFileNotice",
                                            "“%1” in the modes folder could not be read. It is left as it is, and "
                                            "the default settings are used until it can be read again.")
                    .arg(file.fileName),
                {}};
    return {title,
            QCoreApplication::translate("ModeFileNotice",
                                        "“%1” could not be read and was moved aside as “%2” in the modes folder, so "
                                        "that nothing is written over it. Give it back its name to use it again.")
                .arg(file.fileName, file.keptAs),
            {}};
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

} // namespace velm
