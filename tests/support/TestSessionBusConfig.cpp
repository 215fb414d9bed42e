/*
 * Writes a dbus-daemon configuration whose service folder holds links to only those installed
 * service files that match a fixed list of prefixes. The first call to
 * testSessionBusConfigArgument() builds it in a temporary folder, and later calls return the same
 * argument. If the folder or the file cannot be made, the argument is --session, the machine's own
 * session configuration. An exit handler removes the folder.
 */
#include "support/TestSessionBusConfig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>

#include <unistd.h>

namespace velm::test {

namespace {

/// The services the project's packages install (scripts/install-deps).
bool serviceTestsMayStart(const QString& fileName)
{
    // The closing dot ends a name part: "org.freedesktop.impl.portal.Secret." lets in that
    // portal's .service file and no other portal's.
    static const char* const prefixes[] = {
        "ca.desrt.dconf.",
        "org.a11y.",
        "org.freedesktop.impl.portal.Secret.",
        "org.freedesktop.secrets.",
        "org.freedesktop.systemd1.",
        "org.gnome.evolution.dataserver.",
        "org.gnome.keyring.",
        "org.gtk.GLib.PACRunner.",
        "org.xfce.Xfconf.",
    };
    for (const char* prefix : prefixes)
        if (fileName.startsWith(QLatin1String(prefix)))
            return true;
    return false;
}

QString makeConfig(QTemporaryDir& folder)
{
    const QString services = folder.filePath(QStringLiteral("services"));
    QDir().mkpath(services);
    QStringList dataDirs = qEnvironmentVariable("XDG_DATA_DIRS").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    if (dataDirs.isEmpty())
        dataDirs = {QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share")};
    for (const QString& dataDir : dataDirs) {
        const QDir dir(dataDir + QStringLiteral("/dbus-1/services"));
        for (const QFileInfo& file : dir.entryInfoList({QStringLiteral("*.service")}, QDir::Files)) {
            const QString link = services + QLatin1Char('/') + file.fileName();
            // The first data folder to offer a file name wins: a service in both /usr/local/share
            // and /usr/share is linked from the former, in the default order.
            if (serviceTestsMayStart(file.fileName()) && !QFileInfo::exists(link))
                QFile::link(file.absoluteFilePath(), link);
        }
    }
    const QString path = folder.filePath(QStringLiteral("session.conf"));
    QFile config(path);
    if (!config.open(QIODevice::WriteOnly))
        return {};
    // Naming one servicedir, without the standard session ones, is what limits activation to the
    // linked files.
    config.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                 " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                 "<busconfig>\n"
                 "  <type>session</type>\n"
                 "  <keep_umask/>\n"
                 "  <listen>unix:tmpdir=/tmp</listen>\n"
                 "  <auth>EXTERNAL</auth>\n"
                 "  <servicedir>");
    config.write(services.toUtf8());
    config.write("</servicedir>\n"
                 "  <policy context=\"default\">\n"
                 "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                 "    <allow eavesdrop=\"true\"/>\n"
                 "    <allow own=\"*\"/>\n"
                 "  </policy>\n"
                 "</busconfig>\n");
    return path;
}

/// Removed with plain file calls at exit, when Qt's own globals may be gone;
/// only by the process that made it, not by a child that forked and exited.
void removeAtExit(std::string folder)
{
    // Static because the exit handler captures nothing. Built before atexit registers the handler,
    // the string is destroyed only after the handler has run.
    static std::string removed;
    static pid_t owner = 0;
    removed = std::move(folder);
    owner = ::getpid();
    std::atexit([] {
        if (::getpid() == owner) {
            // The error_code overload reports failure without throwing, as an exception leaving an
            // exit handler would terminate the program.
            std::error_code ignored;
            std::filesystem::remove_all(removed, ignored);
        }
    });
}

} // namespace

QString testSessionBusConfigArgument()
{
    static std::once_flag once;
    static QString argument;
    // Threads arriving during the first call wait here until the argument is set; after that it is
    // only read.
    std::call_once(once, [] {
        // Kept to the program's end, as buses started late still read it,
        // and removed then: every test program made one, and none went.
        auto* folder = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/velm-test-bus-XXXXXX"));
        const QString path = folder->isValid() ? makeConfig(*folder) : QString();
        argument = path.isEmpty() ? QStringLiteral("--session") : QStringLiteral("--config-file=") + path;
        // Registered even when the configuration could not be written, so a half-filled folder
        // goes too.
        if (folder->isValid())
            removeAtExit(QFile::encodeName(folder->path()).toStdString());
    });
    return argument;
}

} // namespace velm::test
