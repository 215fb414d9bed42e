/*
 * Writes pasted images as PNG files into one folder and deletes them once the reply no longer
 * names them. The constructor opens that folder and keeps a descriptor to it, and leftovers and
 * new files are then reached relative to that descriptor. `save` records each path in `m_files`;
 * `keepAttached` compares that table with the current attachments and schedules delayed removals.
 * `m_mutex` guards the table, since saving may happen on another thread than the scheduling.
 */
#include "ui/recording/PastedImageFolder.h"

#include "ui/kit/DelayScheduler.h"
#include "util/Logger.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velm {

namespace {

const char kFolderName[] = "velmorandine-paste";

// A single write may take only part of the data, so the loop resumes at `written`. An interrupted
// call is retried, while a result of zero counts as failure so that the loop cannot spin.
bool writeAll(int fd, const QByteArray& bytes)
{
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        written += n;
    }
    return true;
}

} // namespace

QString PastedImageFolder::userRuntimeFolder()
{
    return qEnvironmentVariable("XDG_RUNTIME_DIR");
}

PastedImageFolder::PastedImageFolder(const QString& runtimeFolder, DelayScheduler& scheduler) : m_scheduler(scheduler)
{
    if (!runtimeFolder.isEmpty() && openPrivateFolder(runtimeFolder)) {
        removeLeftovers();
        return;
    }
    // Must be set before the call below, because an empty argument makes `openPrivateFolder` read
    // the path from `m_fallback`.
    m_fallback = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/velmorandine-paste-XXXXXX"));
    if (m_fallback->isValid() && openPrivateFolder(QString())) {
        return;
    }
    // From here `m_folderFd` stays -1 and `m_path` stays empty, so every `save` returns none.
    logErrorMessage("[FilePaste] No private folder for pasted images");
    m_fallback.reset();
}

PastedImageFolder::~PastedImageFolder()
{
    // The scheduled callbacks capture `this`, so none may run after destruction.
    for (const auto& removal : m_removals)
        removal->cancel();
    if (m_folderFd >= 0)
        ::close(m_folderFd);
}

bool PastedImageFolder::openPrivateFolder(const QString& runtimeFolder)
{
    QByteArray folder;
    if (runtimeFolder.isEmpty()) {
        // QTemporaryDir made the folder with mode 0700 under a random name.
        folder = QFile::encodeName(m_fallback->path());
    } else {
        const QByteArray parent = QFile::encodeName(runtimeFolder);
        const int parentFd = ::open(parent.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (parentFd < 0)
            return false;
        // A folder left by an earlier run is accepted here; the checks on the opened descriptor
        // decide whether it is used.
        if (::mkdirat(parentFd, kFolderName, 0700) != 0 && errno != EEXIST) {
            ::close(parentFd);
            return false;
        }
        // O_NOFOLLOW: a link planted in place of the folder is refused.
        const int fd = ::openat(parentFd, kFolderName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        ::close(parentFd);
        if (fd < 0) {
            logErrorMessage("[FilePaste] The paste folder in the runtime folder is not a plain folder");
            return false;
        }
        struct stat info {};
        // Owner and mode are handled through the descriptor, not the path, so they concern the
        // very folder that later calls use. A reused folder with wider permissions is narrowed to
        // 0700.
        if (::fstat(fd, &info) != 0 || info.st_uid != ::geteuid() || ::fchmod(fd, 0700) != 0) {
            logErrorMessage("[FilePaste] The paste folder in the runtime folder is not ours");
            ::close(fd);
            return false;
        }
        m_folderFd = fd;
        m_path = runtimeFolder + u'/' + QLatin1StringView(kFolderName);
        return true;
    }
    m_folderFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (m_folderFd < 0)
        return false;
    m_path = m_fallback->path();
    return true;
}

void PastedImageFolder::removeLeftovers()
{
    // `closedir` also closes the descriptor it was given, so the listing works on a duplicate and
    // `m_folderFd` stays open.
    const int fd = ::dup(m_folderFd);
    DIR* dir = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (!dir) {
        if (fd >= 0)
            ::close(fd);
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        // Matches the names `save` produces; other entries are left alone.
        if (name.startsWith("image-") && name.endsWith(".png"))
            ::unlinkat(m_folderFd, name.constData(), 0);
    }
    ::closedir(dir);
}

std::optional<QString> PastedImageFolder::save(const QByteArray& png)
{
    if (m_folderFd < 0)
        return std::nullopt;
    const qint64 seconds = QDateTime::currentSecsSinceEpoch();
    // The time alone repeats within a second; the sequence keeps every name apart.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int sequence = m_sequence.fetch_add(1);
        const QString name = QStringLiteral("image-%1-%2.png").arg(seconds).arg(sequence);
        const QByteArray encoded = QFile::encodeName(name);
        const int fd =
            ::openat(m_folderFd, encoded.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            // Only a taken name is worth another attempt, with the next sequence number: after
            // "image-1000-0.png" comes "image-1000-1.png". Other errors would just repeat.
            if (errno == EEXIST)
                continue;
            return std::nullopt;
        }
        const bool written = writeAll(fd, png);
        // Closing can report a delayed write error, so its result counts too; a file that may be
        // incomplete is unlinked.
        const bool closed = ::close(fd) == 0;
        if (!written || !closed) {
            ::unlinkat(m_folderFd, encoded.constData(), 0);
            return std::nullopt;
        }
        const QString path = m_path + u'/' + name;
        std::lock_guard lock(m_mutex);
        m_files.insert(path, false);
        return path;
    }
    return std::nullopt;
}

void PastedImageFolder::keepAttached(const QStringList& attachments)
{
    std::lock_guard lock(m_mutex);
    for (auto it = m_files.begin(); it != m_files.end(); ++it) {
        if (it.value() || attachments.contains(it.key()))
            continue;
        // Marked before scheduling, so a later call skips this file and its removal is scheduled
        // only once.
        it.value() = true;
        const QString path = it.key();
        m_removals.push_back(m_scheduler.schedule(kLifetimeSeconds, [this, path] {
            std::lock_guard removeLock(m_mutex);
            m_files.remove(path);
            QFile::remove(path);
        }));
    }
}

} // namespace velm
