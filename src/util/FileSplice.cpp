/*
 * Builds a file from ranges of an open one and new texts, then puts it in place of `path`. The
 * pieces are appended in order to a temporary file in the same folder, which is synced and
 * renamed, so a reader sees either the old content or the new. The identities are taken from stat
 * data, so a changed file can be noticed without reading it.
 */
#include "util/FileSplice.h"

#include "util/FileUtilities.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velm {

namespace {

FileIdentity identityOfStatus(const struct stat& status)
{
    return {quint64(status.st_dev), quint64(status.st_ino), qint64(status.st_size),
            qint64(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec,
            qint64(status.st_ctim.tv_sec) * 1'000'000'000 + status.st_ctim.tv_nsec};
}

/// `length` bytes of `source` from `offset` to the end of `target`: in the
/// kernel where the file system can, else through a buffer.
int copyRange(int source, qint64 offset, qint64 length, int target)
{
    off_t from = offset;
#if defined(__linux__)
    // The disk takes what is copied while the rest is copied: the sync at
    // the end waits for the last piece only.
    constexpr qint64 kWritebackStep = qint64(16) << 20;
    qint64 sinceWriteback = 0;
    while (length > 0) {
        // With a position of its own the call leaves the offset of `source` untouched; the null
        // target offset makes it write at the target's current position.
        loff_t at = from;
        const ssize_t copied =
            ::copy_file_range(source, &at, target, nullptr, size_t(std::min(length, kWritebackStep)), 0);
        from = at;
        if (copied > 0) {
            length -= copied;
            sinceWriteback += copied;
            // A 40 MiB range copied in full steps starts writeback after 16 and 32 MiB; the last 8
            // are left to the final sync.
            if (sinceWriteback >= kWritebackStep) {
                sinceWriteback = 0;
                ::sync_file_range(target, 0, 0, SYNC_FILE_RANGE_WRITE);
            }
            continue;
        }
        if (copied < 0 && errno == EINTR)
            continue;
        if (copied == 0)
            return EIO; // The source is shorter than its pieces say.
        // These errors mean that the kernel cannot copy between these files. `from` and `length`
        // stand where the last success left them, so the buffered loop continues from there
        // instead of starting over.
        if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
            return errno;
        break;
    }
#endif
    if (length == 0)
        return 0;
    QByteArray buffer(qsizetype(1) << 20, Qt::Uninitialized);
    while (length > 0) {
        const ssize_t count = ::pread(source, buffer.data(), size_t(std::min<qint64>(length, buffer.size())), from);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return count < 0 ? errno : EIO;
        if (const int error = writeAllBytes(target, buffer.constData(), count))
            return error;
        from += count;
        length -= count;
    }
    return 0;
}

} // namespace

std::optional<FileIdentity> fileIdentityOf(int fd)
{
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        return std::nullopt;
    return identityOfStatus(status);
}

std::optional<FileIdentity> fileIdentityOf(const QString& path)
{
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    return identityOfStatus(status);
}

FileIdentity writePrivateFileFromPieces(const QString& path, int source, const std::vector<FilePiece>& pieces)
{
    const QFileInfo info(path);
    if (info.fileName().isEmpty())
        throw fileWriteError(path, EISDIR);
    const QByteArray target = QFile::encodeName(info.absoluteFilePath());
    const QString folder = info.absolutePath();
    QByteArray temporary;
    int fd = -1;
    // O_EXCL refuses a name that is taken, so no existing file is overwritten; only that refusal
    // draws another random name.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        const QString name = QStringLiteral(".%1.%2.tmp")
                                 .arg(info.fileName())
                                 .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        temporary = QFile::encodeName(QDir(folder).filePath(name));
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            throw fileWriteError(path, errno);
    }
    if (fd < 0)
        throw fileWriteError(path, EEXIST);
    // From here on the temporary file exists and has to go on failure. The error number is passed
    // by value, since close() and unlink() may change errno.
    const auto fail = [&](int errorNumber) {
        ::close(fd);
        ::unlink(temporary.constData());
        return fileWriteError(path, errorNumber);
    };
    for (const FilePiece& piece : pieces) {
        // Offset 0 is a copy from the start of the source; for a text piece `length` is not used.
        const int error = piece.sourceOffset >= 0 ? copyRange(source, piece.sourceOffset, piece.length, fd)
                                                  : writeAllBytes(fd, piece.text.constData(), piece.text.size());
        if (error)
            throw fail(error);
    }
    // Without this sync before the rename, a crash could leave `path` naming a file whose data
    // never reached the disk.
    if (::fsync(fd) != 0)
        throw fail(errno);
    if (::rename(temporary.constData(), target.constData()) != 0)
        throw fail(errno);
    // The identity once renamed: a rename may change the inode's change time.
    const std::optional<FileIdentity> written = fileIdentityOf(fd);
    const int closed = ::close(fd);
    const int folderDescriptor = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderDescriptor >= 0) {
        ::fsync(folderDescriptor);
        ::close(folderDescriptor);
    }
    // Written and renamed; a close that fails after the sync loses nothing.
    (void)closed;
    // An empty identity and not an exception, because `path` has already been replaced and a throw
    // would say that it was not.
    if (!written)
        return {};
    return *written;
}

} // namespace velm
