#include "app/RuntimeFolderNotice.h"

#include "platform/DesktopNotifications.h"
#include "util/Logger.h"
#include "util/RuntimeFolder.h"

namespace velm {

void tellRuntimeFolderFallback(DesktopNotifications& notifications, const QString& xdgRuntimeDir, uint userId)
{
    const QString reason = RuntimeFolder::unusableReason(xdgRuntimeDir, userId);
    if (reason.isEmpty())
        return;
    const QString folder = RuntimeFolder::location(xdgRuntimeDir, userId);
    logMessage("XDG_RUNTIME_DIR", xdgRuntimeDir, "cannot be used (" + reason + "); using", folder);
    notifications.show({QStringLiteral("Velmorandine uses a private folder of its own"),
                        QStringLiteral("Your runtime folder %1 cannot be used: %2. Velmorandine keeps its socket and "
                                       "the coding agents' exchange files in %3 instead; coding agents started from "
                                       "this same environment find them there.")
                            .arg(xdgRuntimeDir, reason, folder),
                        {}});
}

} // namespace velm
