/*
 * Keeps paths and file names inside one private folder and writes and deletes files there. An
 * empty path marks an unusable folder: containment checks, name building and removal then yield
 * false, nothing or 0. Paths from outside pass containsDirectly, ids pass isSafeNamePart, and
 * writing and removal then use a bare file name relative to an opened folder descriptor. The
 * methods after construction are const and take no lock; agreement between processes rests on the
 * atomic rename in writeWhole.
 */
#include "agent/AgentExchangeFolder.h"

#include "util/Logger.h"
#include "util/RuntimeFolder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velm {

namespace {
// Counted in UTF-8 bytes, not characters: 50 two-byte letters still fit, 51 do not.
constexpr qsizetype kMaxNamePartBytes = 100;
}

// The runtime folder has to pass its check before the exchange folder inside it is looked at. Each
// failure still returns an object, with an empty path, so callers test isUsable() instead of
// catching an error.
AgentExchangeFolder AgentExchangeFolder::prepareForSession()
{
    QString reason;
    const auto runtime = RuntimeFolder::prepare(&reason);
    if (!runtime) {
        logErrorMessage("[AgentInbox] No private runtime folder for the agent exchange:", reason);
        return AgentExchangeFolder(QString());
    }
    const QString folder = RuntimeFolder::agentExchangePath(*runtime);
    if (!RuntimeFolder::prepareOwnFolder(folder, &reason)) {
        logErrorMessage("[AgentInbox] The agent exchange folder cannot be used:", reason);
        return AgentExchangeFolder(QString());
    }
    return AgentExchangeFolder(folder);
}

bool AgentExchangeFolder::containsDirectly(const QString& file) const
{
    if (m_path.isEmpty() || file.isEmpty() || !QDir::isAbsolutePath(file))
        return false;
    // canonicalFilePath gives an empty string for a path that does not exist; the isEmpty test in
    // the return keeps two missing folders from comparing equal.
    const QString folder = QFileInfo(m_path).canonicalFilePath();
    const QString cleaned = QDir::cleanPath(file);
    const QFileInfo info(cleaned);
    if (info.fileName().isEmpty() || info.fileName() == QLatin1String("..") || info.fileName() == QLatin1String("."))
        return false;
    // Resolves links in the parent alone, so the file itself need not exist yet, and a link
    // standing under its name is left for writeWhole to refuse. The path is cleaned first:
    // "sub/../a.txt" below the folder counts as "a.txt" directly in it.
    const QString parent = QFileInfo(info.path()).canonicalFilePath();
    return !folder.isEmpty() && parent == folder;
}

bool AgentExchangeFolder::writeWhole(const QString& file, const QByteArray& bytes, QString* error) const
{
    const auto failed = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    const auto systemText = [] { return QString::fromLocal8Bit(std::strerror(errno)); };
    if (!containsDirectly(file))
        return failed(QStringLiteral("the file is outside the agent folder %1").arg(m_path));
    const QByteArray name = QFile::encodeName(QFileInfo(QDir::cleanPath(file)).fileName());
    // Everything happens relative to the folder itself, opened without
    // following a link, so that no swapped path component redirects a write.
    const int folder = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0)
        return failed(systemText());
    // Arguments are evaluated before the call, so in done(failed(systemText())) errno is turned
    // into text before close() can change it.
    const auto done = [folder](bool result) {
        ::close(folder);
        return result;
    };
    const auto isOwnRegularFile = [&](QString* why) {
        struct stat status {};
        if (::fstatat(folder, name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
            // A missing file is fine: the name is free to take.
            if (errno == ENOENT)
                return true;
            *why = systemText();
            return false;
        }
        if (!S_ISREG(status.st_mode)) {
            *why = QStringLiteral("the file exists and is not a regular file");
            return false;
        }
        if (status.st_uid != ::geteuid()) {
            *why = QStringLiteral("the file belongs to another user");
            return false;
        }
        return true;
    };
    QString why;
    if (!isOwnRegularFile(&why))
        return done(failed(why));

    QByteArray temporary;
    int descriptor = -1;
    // O_EXCL makes the create fail if the name is taken, and that one error leads to another try.
    // For "r1-response.txt" a try may be ".r1-response.txt.3f2a.tmp"; standing in the same folder,
    // it can be renamed without copying.
    for (int attempt = 0; attempt < 100 && descriptor < 0; ++attempt) {
        temporary = "." + name + "." + QByteArray::number(QRandomGenerator::global()->generate(), 16) + ".tmp";
        descriptor =
            ::openat(folder, temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (descriptor < 0 && errno != EEXIST)
            return done(failed(systemText()));
    }
    if (descriptor < 0)
        return done(failed(QStringLiteral("no free temporary name")));
    const auto abandon = [&](const QString& reason) {
        ::unlinkat(folder, temporary.constData(), 0);
        return done(failed(reason));
    };
    ::fchmod(descriptor, 0600);
    // write() may take fewer bytes than offered, so the loop goes on from the count reached. Empty
    // input skips it and yields an empty file.
    for (qsizetype written = 0; written < bytes.size();) {
        const ssize_t count = ::write(descriptor, bytes.constData() + written, size_t(bytes.size() - written));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            // Taken before close(), which may overwrite errno.
            const QString reason = systemText();
            ::close(descriptor);
            return abandon(reason);
        }
        written += count;
    }
    // Some file systems report a failed write only at close, so this must succeed before the file
    // gets its final name.
    if (::close(descriptor) != 0)
        return abandon(systemText());
    // A new name is taken only if still free; an existing regular file of
    // ours is replaced by the rename, and whatever stands there is never
    // written through.
    if (::renameat2(folder, temporary.constData(), folder, name.constData(), RENAME_NOREPLACE) == 0)
        return done(true);
    // EEXIST means the name is taken; EINVAL and ENOSYS mean the file system or kernel lacks the
    // no-replace flag. These three go on to the plain rename, other errors give up.
    if (errno != EEXIST && errno != EINVAL && errno != ENOSYS)
        return abandon(systemText());
    // Checked again because something may have appeared under the name since the first check.
    if (!isOwnRegularFile(&why))
        return abandon(why);
    if (::renameat(folder, temporary.constData(), folder, name.constData()) != 0)
        return abandon(systemText());
    return done(true);
}

std::optional<QString> AgentExchangeFolder::responseFileOf(const QString& requestId, const QString& named) const
{
    if (requestId.isEmpty() || !isSafeNamePart(requestId) || !containsDirectly(named))
        return std::nullopt;
    const QString expected = requestId + QStringLiteral("-response.txt");
    if (QFileInfo(QDir::cleanPath(named)).fileName() != expected)
        return std::nullopt;
    // Built from the folder's own path and the expected name, not from the text in `named`.
    return QDir(m_path).filePath(expected);
}

int AgentExchangeFolder::removeRequestFiles(const QString& requestId) const
{
    if (m_path.isEmpty() || requestId.isEmpty() || !isSafeNamePart(requestId))
        return 0;
    const int folder = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0)
        return 0;
    int removed = 0;
    // A file that is missing or fails the check is skipped without stopping the other, so the
    // result lies between 0 and 2.
    for (const QLatin1StringView suffix : {QLatin1StringView("-message.txt"), QLatin1StringView("-response.txt")}) {
        const QByteArray name = QFile::encodeName(requestId + suffix);
        struct stat status {};
        if (::fstatat(folder, name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(status.st_mode) ||
            status.st_uid != ::geteuid())
            continue;
        if (::unlinkat(folder, name.constData(), 0) == 0)
            ++removed;
    }
    ::close(folder);
    return removed;
}

bool AgentExchangeFolder::isSafeNamePart(const QString& name)
{
    // "", "." and ".." pass here; fileNamed refuses them once the full name is put together.
    return !name.contains(u'/') && !name.contains(QChar(0));
}

QString AgentExchangeFolder::boundedNamePart(const QString& name)
{
    const QByteArray bytes = name.toUtf8();
    if (bytes.size() <= kMaxNamePartBytes)
        return name;
    // The digest is 32 hex digits, whatever the length of the id.
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

std::optional<QString> AgentExchangeFolder::fileNamed(const QString& name) const
{
    if (m_path.isEmpty() || name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
        !isSafeNamePart(name))
        return std::nullopt;
    return QDir(m_path).filePath(name);
}

std::optional<QString> AgentExchangeFolder::bypassMarker(const QString& sessionId) const
{
    // Must look at the raw id: a long id containing "/" would turn into harmless hex digits in
    // boundedNamePart and slip past a later check.
    if (!isSafeNamePart(sessionId))
        return std::nullopt;
    return fileNamed(boundedNamePart(sessionId) + QStringLiteral("-bypass-perms"));
}

std::optional<QString> AgentExchangeFolder::disabledMarker(const QString& sessionId) const
{
    if (!isSafeNamePart(sessionId))
        return std::nullopt;
    // The id goes in at full length, whereas bypassMarker shortens it.
    return fileNamed(QStringLiteral("disabled-") + sessionId);
}

} // namespace velm
