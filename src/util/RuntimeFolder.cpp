/*
 * Chooses and prepares the per-user folder for sockets and exchange files. location() prefers a
 * usable XDG_RUNTIME_DIR and falls back to a folder under the shared root, chosen by
 * PrivateTmpFolder; prepare() starts from that choice, makes or checks a fallback folder, and
 * moves to a private alternative when the check fails. Nothing is cached, so each call looks at
 * the file system again and two calls can differ. Paths are QString here and are converted to the
 * native encoding for each system call.
 */
#include "util/RuntimeFolder.h"

#include "util/PrivateTmpFolder.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace velm {

namespace {

// cleanPath turns "/run/user/1000/" into "/run/user/1000", so that otherSocketPaths() can compare
// the result with the path it builds itself.
QString absoluteRuntimeVariable(const QString& xdgRuntimeDir)
{
    // A relative value would make the paths depend on the working folder.
    if (!xdgRuntimeDir.isEmpty() && QDir::isAbsolutePath(xdgRuntimeDir))
        return QDir::cleanPath(xdgRuntimeDir);
    return {};
}

/// Why `folder` cannot hold this user's sockets; empty when it can.
QString unusableBecause(const QString& folder, uint userId)
{
    const QByteArray native = QFile::encodeName(folder);
    struct stat st {};
    // Unlike lstat, stat follows links, so a link to a folder of this user's is accepted here;
    // prepareOwnFolder() is stricter.
    if (::stat(native.constData(), &st) != 0)
        return QStringLiteral("it does not exist");
    if (!S_ISDIR(st.st_mode))
        return QStringLiteral("it is not a folder");
    if (st.st_uid != userId)
        return QStringLiteral("it is owned by another user");
    // access() answers for the calling process, so it is asked only when `userId` is the process's
    // own user. Making an entry in a folder needs both write and search permission.
    if (userId == ::geteuid() && ::access(native.constData(), W_OK | X_OK) != 0)
        return QStringLiteral("it cannot be written in");
    return {};
}

/// XDG_RUNTIME_DIR when the user can use it; empty otherwise.
QString fromRuntimeVariable(const QString& xdgRuntimeDir, uint userId)
{
    const QString runtime = absoluteRuntimeVariable(xdgRuntimeDir);
    if (runtime.isEmpty() || !unusableBecause(runtime, userId).isEmpty())
        return {};
    return runtime;
}

// Must give the same text as PrivateTmpFolder::usual(), because otherSocketPaths() compares the
// two to leave out the folder in use.
QString usualFallback(uint userId, const QString& root)
{
    return QStringLiteral("%1/velmorandine-%2").arg(root).arg(userId);
}

/// The folder under `root`: the usual one when nobody else holds it, else
/// this user's own private one (made for the process's own user when none
/// exists yet); the usual one, which prepare() refuses, when none can be had.
QString fallbackLocation(uint userId, const QString& root = QStringLiteral("/tmp"))
{
    // A folder made here would belong to the process's effective user, so for another `userId` the
    // search only looks and makes nothing.
    const std::string found =
        PrivateTmpFolder::location(QFile::encodeName(root).toStdString(), userId, userId == ::geteuid());
    return found.empty() ? usualFallback(userId, root) : QFile::decodeName(QByteArray::fromStdString(found));
}

} // namespace

QString RuntimeFolder::location(const QString& xdgRuntimeDir, uint userId, const QString& fallbackRoot)
{
    const QString runtime = fromRuntimeVariable(xdgRuntimeDir, userId);
    if (!runtime.isEmpty())
        return runtime;
    return fallbackLocation(userId, fallbackRoot);
}

QString RuntimeFolder::unusableReason(const QString& xdgRuntimeDir, uint userId)
{
    const QString runtime = absoluteRuntimeVariable(xdgRuntimeDir);
    // An unset or relative value also gives an empty text, so empty alone does not prove that the
    // variable is used.
    return runtime.isEmpty() ? QString() : unusableBecause(runtime, userId);
}

QStringList RuntimeFolder::otherSocketPaths(const QString& xdgRuntimeDir, uint userId, const QString& runUserRoot,
                                            const QString& fallbackRoot)
{
    // This call can itself make the private alternative. It is then `own`, and the last check
    // below leaves it out.
    const QString own = location(xdgRuntimeDir, userId, fallbackRoot);
    QStringList paths;
    // With user 1000 and XDG_RUNTIME_DIR unset, `own` is normally /tmp/velmorandine-1000 and
    // /run/user/1000 is listed if usable. With the variable set to /run/user/1000 the roles are
    // swapped.
    const QString session = QStringLiteral("%1/%2").arg(runUserRoot).arg(userId);
    if (session != own && unusableBecause(session, userId).isEmpty())
        paths << socketPath(session);
    // Only real private folders of this user's; never made here.
    const std::string root = QFile::encodeName(fallbackRoot).toStdString();
    const QString usual = usualFallback(userId, fallbackRoot);
    // The mode must be exactly 0700 here: a usual folder with a looser mode is left out until
    // prepare() has tightened it.
    if (usual != own && PrivateTmpFolder::isPrivate(QFile::encodeName(usual).toStdString(), userId))
        paths << socketPath(usual);
    const QString alternative =
        QFile::decodeName(QByteArray::fromStdString(PrivateTmpFolder::alternative(root, userId)));
    if (!alternative.isEmpty() && alternative != own)
        paths << socketPath(alternative);
    return paths;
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

std::optional<QString> RuntimeFolder::prepare(const QString& xdgRuntimeDir, QString* reason,
                                              const QString& fallbackRoot)
{
    const QString folder = location(xdgRuntimeDir, ::geteuid(), fallbackRoot);
    // The session's runtime folder is the system's own; only our fallback is checked.
    if (!fromRuntimeVariable(xdgRuntimeDir, ::geteuid()).isEmpty())
        return folder;
    // When no alternative could be had, location() returned the usual path although another user
    // holds it; this check refuses it and fills in the reason.
    if (prepareOwnFolder(folder, reason))
        return folder;
    // Another user made the usual folder between the look and the making.
    std::string why;
    const std::string own =
        PrivateTmpFolder::makeAlternative(QFile::encodeName(fallbackRoot).toStdString(), ::geteuid(), &why);
    // The second check gets no `reason`, so the text from the first failure stays and only `why`
    // is added to it. After a success through the alternative, `reason` still holds that first
    // failure: the returned value alone tells whether a folder was found.
    if (own.empty() || !prepareOwnFolder(QFile::decodeName(QByteArray::fromStdString(own)))) {
        if (reason && !why.empty())
            *reason += QStringLiteral("; ") + QString::fromStdString(why);
        return std::nullopt;
    }
    return QFile::decodeName(QByteArray::fromStdString(own));
}

std::optional<QString> RuntimeFolder::privateAlternative(QString* reason, const QString& root)
{
    std::string why;
    const std::string own = PrivateTmpFolder::makeAlternative(QFile::encodeName(root).toStdString(), ::geteuid(), &why);
    if (own.empty()) {
        if (reason)
            *reason = QString::fromStdString(why);
        return std::nullopt;
    }
    return QFile::decodeName(QByteArray::fromStdString(own));
}

// Creates first and inspects afterwards, so a folder that appears in between is judged like one
// that was there before. The checks for link, type and owner come before chmod, which follows
// links and would otherwise change the mode of the link's target.
bool RuntimeFolder::prepareOwnFolder(const QString& folder, QString* reason)
{
    const QByteArray native = QFile::encodeName(folder);
    const auto failed = [&](const QString& why) {
        if (reason)
            *reason = folder + QStringLiteral(": ") + why;
        return false;
    };
    // Called right after the failed system call, before another one can overwrite errno.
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
    // This also repairs a folder just made under an umask that took away some of the owner's bits.
    if ((st.st_mode & 0777) != 0700 && ::chmod(native.constData(), 0700) != 0)
        return failed(QStringLiteral("cannot restrict its mode: ") + systemText());
    return true;
}

std::optional<QString> RuntimeFolder::prepare(QString* reason)
{
    return prepare(qEnvironmentVariable("XDG_RUNTIME_DIR"), reason);
}

} // namespace velm
