#include "support/TestSessionBusConfig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <mutex>

namespace velm::test {

namespace {

/// The services the project's packages install (scripts/install-deps).
bool serviceTestsMayStart(const QString& fileName)
{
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
            if (serviceTestsMayStart(file.fileName()) && !QFileInfo::exists(link))
                QFile::link(file.absoluteFilePath(), link);
        }
    }
    const QString path = folder.filePath(QStringLiteral("session.conf"));
    QFile config(path);
    if (!config.open(QIODevice::WriteOnly))
        return {};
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

} // namespace

QString testSessionBusConfigArgument()
{
    static std::once_flag once;
    static QTemporaryDir* folder = nullptr;
    static QString argument;
    std::call_once(once, [] {
        // Kept to the program's end: buses started late still read it.
        folder = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/velm-test-bus-XXXXXX"));
        const QString path = folder->isValid() ? makeConfig(*folder) : QString();
        argument = path.isEmpty() ? QStringLiteral("--session") : QStringLiteral("--config-file=") + path;
    });
    return argument;
}

} // namespace velm::test
