/*
 * Puts two start-up problems into desktop notifications: an unusable runtime folder, checked once
 * per call, and an unreachable link endpoint, checked at once and then followed through a signal.
 * In both, an empty problem text means there is nothing to tell.
 */
#include "app/RuntimeFolderNotice.h"

#include "app/SingleInstance.h"
#include "platform/DesktopNotifications.h"
#include "util/Logger.h"
#include "util/RuntimeFolder.h"

namespace velm {

void tellRuntimeFolderFallback(DesktopNotifications& notifications, const QString& xdgRuntimeDir, uint userId)
{
    const QString reason = RuntimeFolder::unusableReason(xdgRuntimeDir, userId);
    if (reason.isEmpty())
        return;
    // Worked out from the same two arguments as the reason, so the log and the notification name
    // the folder that belongs to this failure.
    const QString folder = RuntimeFolder::location(xdgRuntimeDir, userId);
    logMessage("XDG_RUNTIME_DIR", xdgRuntimeDir, "cannot be used (" + reason + "); using", folder);
    notifications.show({QStringLiteral("Velmorandine uses a private folder of its own"),
                        QStringLiteral("Your runtime folder %1 cannot be used: %2. Velmorandine keeps its socket and "
                                       "the coding agents' exchange files in %3 instead; coding agents started from "
                                       "this same environment find them there.")
                            .arg(xdgRuntimeDir, reason, folder),
                        {}});
}

void tellLinkEndpointProblems(DesktopNotifications& notifications, SingleInstance& instance, QObject* context)
{
    // Holds the notifications object by reference and is kept by the connection below, so that
    // object must outlive the connection, which ends with the context or the instance.
    const auto tell = [&notifications](const QString& problem) {
        if (problem.isEmpty())
            return;
        notifications.show({QStringLiteral("Shortcut commands cannot reach Velmorandine"),
                            QStringLiteral("Velmorandine runs, but %1, so the command your key runs "
                                           "(velmorandine velmorandine://record) and a second start cannot reach "
                                           "it. Free some space in /tmp and in your runtime folder, then restart "
                                           "Velmorandine.")
                                .arg(problem),
                            {}});
    };
    // A problem found before the connection exists would send no signal here, so the current one
    // is told directly first.
    tell(instance.problem());
    QObject::connect(&instance, &SingleInstance::problemChanged, context, tell);
}

} // namespace velm
