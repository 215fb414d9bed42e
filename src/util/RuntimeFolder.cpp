#include "util/RuntimeFolder.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace velm {

namespace {

QString fromRuntimeVariable(const QString& xdgRuntimeDir)
{
    // A relative value would make the paths depend on the working folder.
    if (!xdgRuntimeDir.isEmpty() && QDir::isAbsolutePath(xdgRuntimeDir))
        return QDir::cleanPath(xdgRuntimeDir);
    return {};
}

} // namespace

QString RuntimeFolder::location(const QString& xdgRuntimeDir, uint userId)
{
    const QString runtime = fromRuntimeVariable(xdgRuntimeDir);
    if (!runtime.isEmpty())
        return runtime;
    return QStringLiteral("/tmp/velmorandine-%1").arg(userId);
}

QString RuntimeFolder::location()
{
    return location(qEnvironmentVariable("XDG_RUNTIME_DIR"), ::geteuid());
}

QString RuntimeFolder::socketPath(const QString& folder)
{
    return QDir(folder).filePath(QStringLiteral("velmorandine.sock"));
}

QString RuntimeFolder::agentExchangePath(const QString& folder)
{
    return QDir(folder).filePath(QStringLiteral("velmorandine-agent"));
}

std::optional<QString> RuntimeFolder::prepare(const QString& xdgRuntimeDir, QString* reason)
{
    const QString folder = location(xdgRuntimeDir, ::geteuid());
    // The session's runtime folder is the system's own; only our fallback is checked.
    if (!fromRuntimeVariable(xdgRuntimeDir).isEmpty())
        return folder;
    if (!prepareOwnFolder(folder, reason))
        return std::nullopt;
    return folder;
}

bool RuntimeFolder::prepareOwnFolder(const QString& folder, QString* reason)
{
    const QByteArray native = QFile::encodeName(folder);
    const auto failed = [&](const QString& why) {
        if (reason)
            *reason = folder + QStringLiteral(": ") + why;
        return false;
    };
    const auto systemText = [] { return QString::fromLocal8Bit(std::strerror(errno)); };
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return failed(QStringLiteral("cannot create: ") + systemText());
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0)
        return failed(QStringLiteral("cannot inspect: ") + systemText());
    if (S_ISLNK(st.st_mode))
        return failed(QStringLiteral("it is a symbolic link"));
    if (!S_ISDIR(st.st_mode))
        return failed(QStringLiteral("it is not a folder"));
    if (st.st_uid != ::geteuid())
        return failed(QStringLiteral("it is owned by another user"));
    if ((st.st_mode & 0777) != 0700 && ::chmod(native.constData(), 0700) != 0)
        return failed(QStringLiteral("cannot restrict its mode: ") + systemText());
    return true;
}

std::optional<QString> RuntimeFolder::prepare(QString* reason)
{
    return prepare(qEnvironmentVariable("XDG_RUNTIME_DIR"), reason);
}

} // namespace velm
