/*
 * Writes the configuration for a separate D-Bus session bus into `folder` and returns the daemon
 * arguments that use it. An empty list means that a file or folder could not be written.
 */
#include "support/PrivateSessionBus.h"

#include <QDir>
#include <QFile>

namespace velm::test {

QStringList privateSessionBusArguments(const QString& folder)
{
    // The first service file of a name wins: ours starts nothing.
    const QDir root(folder);
    if (!root.mkpath(QStringLiteral("bus-services")))
        return {};
    QFile masked(root.filePath(QStringLiteral("bus-services/org.freedesktop.portal.Desktop.service")));
    if (!masked.open(QIODevice::WriteOnly) ||
        masked.write("[D-BUS Service]\nName=org.freedesktop.portal.Desktop\nExec=/bin/false\n") < 0)
        return {};
    // Closing flushes the text, so the daemon finds the whole file.
    masked.close();
    QFile configuration(root.filePath(QStringLiteral("session-bus.conf")));
    if (!configuration.open(QIODevice::WriteOnly))
        return {};
    // Our service folder is listed before the standard ones, which is what makes the masking file
    // win. The policy lets any client own any name and eavesdrop.
    const QString text =
        QStringLiteral("<busconfig><type>session</type><keep_umask/><listen>unix:tmpdir=/tmp</listen>"
                       "<auth>EXTERNAL</auth><servicedir>%1</servicedir><standard_session_servicedirs/>"
                       "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                       "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n")
            .arg(root.filePath(QStringLiteral("bus-services")));
    if (configuration.write(text.toUtf8()) < 0)
        return {};
    configuration.close();
    // With --nofork the daemon stays the process that was started, and its address is printed on
    // descriptor 1, standard output.
    return {QStringLiteral("--config-file=") + configuration.fileName(), QStringLiteral("--nofork"),
            QStringLiteral("--print-address=1")};
}

} // namespace velm::test
