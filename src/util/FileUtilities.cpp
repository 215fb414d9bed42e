/*
 * Reads, replaces, deletes and lists files through POSIX calls and turns errno values into error
 * objects with a domain, a code and a message. These file errors keep the POSIX error underneath,
 * and isPermissionDeniedError() follows that chain. Reads share one reader with a size limit;
 * writes share one routine that fills a temporary file and renames it over the target. The
 * functions ending in Logged report a failure themselves instead of throwing it.
 */
#include "util/FileUtilities.h"

#include "util/CrashReporter.h"
#include "util/Logger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTimeZone>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <system_error>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velm {

namespace {

std::string nativePath(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

QString systemText(int errorNumber)
{
    return QString::fromStdString(std::generic_category().message(errorNumber));
}

DomainError fileError(int code, const QString& description, const QString& path, int errorNumber)
{
    // The POSIX error is stored as a shared pointer to const Error, the exact type isDeniedAt()
    // asks for. Under another pointer type the lookup would give null and the chain would end
    // here.
    QVariantMap info{
        {kLocalizedDescriptionKey, description},
        {QStringLiteral("filePath"), path},
        {kUnderlyingErrorKey,
         QVariant::fromValue(std::shared_ptr<const Error>(std::make_shared<DomainError>(posixError(errorNumber))))},
    };
    return DomainError(kCocoaErrorDomain, code, info);
}

bool isDeniedAt(const Error& error, int depth)
{
    // Only the read code is tested by name; a denied write is recognised one level down, by the
    // EACCES or EPERM stored as its underlying error.
    if (error.domain() == kCocoaErrorDomain && error.code() == FileErrorCode::readNoPermission)
        return true;
    if (error.domain() == kPOSIXErrorDomain && (error.code() == EPERM || error.code() == EACCES))
        return true;
    // A chain that loops back on itself must not hang the caller.
    if (depth > 32)
        return false;
    const auto underlying = error.userInfo().value(kUnderlyingErrorKey).value<std::shared_ptr<const Error>>();
    return underlying && isDeniedAt(*underlying, depth + 1);
}

// Owns a descriptor and closes it at the end of the scope, so the throws in the reader and the
// writer do not leak it. A negative value is allowed and means there is nothing to close. It
// cannot be copied, since two owners would close the same number twice.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return m_fd; }
    /// Closes now and reports the close's own failure (delayed write errors).
    int close()
    {
        const int result = ::close(m_fd);
        // Forgotten even when the close failed: the destructor must not close a number that may by
        // then belong to another file.
        m_fd = -1;
        return result == 0 ? 0 : errno;
    }

private:
    int m_fd;
};

} // namespace

// write() may take fewer bytes than it is given, so the loop goes on from the first one not taken:
// with 4 of 10 written it continues at byte 4 with 6 left. Returns 0 or the errno value; after an
// error a part may already be in the file.
int writeAllBytes(int fd, const char* bytes, qint64 length)
{
    qint64 remaining = length;
    while (remaining > 0) {
        const ssize_t written = ::write(fd, bytes, size_t(remaining));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        bytes += written;
        remaining -= written;
    }
    return 0;
}

DomainError posixError(int errorNumber)
{
    return DomainError(kPOSIXErrorDomain, errorNumber, systemText(errorNumber));
}

DomainError fileReadError(const QString& path, int errorNumber)
{
    const QString name = QFileInfo(path).fileName();
    switch (errorNumber) {
    case EACCES:
    case EPERM:
        return fileError(FileErrorCode::readNoPermission,
                         QStringLiteral("The file “%1” couldn’t be opened because you don’t have permission to view it.")
                             .arg(name),
                         path, errorNumber);
    case ENOENT:
    // A parent in the path that is not a folder also means that the file cannot exist.
    case ENOTDIR:
        return fileError(FileErrorCode::readNoSuchFile,
                         QStringLiteral("The file “%1” couldn’t be opened because there is no such file.").arg(name),
                         path, errorNumber);
    default:
        return fileError(FileErrorCode::readUnknown,
                         QStringLiteral("The file “%1” couldn’t be opened. (%2)").arg(name, systemText(errorNumber)),
                         path, errorNumber);
    }
}

DomainError fileWriteError(const QString& path, int errorNumber)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    const QString folder = info.dir().dirName();
    switch (errorNumber) {
    case EACCES:
    case EPERM:
        return fileError(FileErrorCode::writeNoPermission,
                         QStringLiteral("You don’t have permission to save the file “%1” in the folder “%2”.")
                             .arg(name, folder),
                         path, errorNumber);
    case ENOENT:
    case ENOTDIR:
        return fileError(FileErrorCode::noSuchFile,
                         QStringLiteral("The folder “%1” doesn’t exist.").arg(folder), path, errorNumber);
    case ENOSPC:
    case EDQUOT:
        return fileError(FileErrorCode::writeOutOfSpace,
                         QStringLiteral("The file “%1” couldn’t be saved because there isn’t enough space.").arg(name),
                         path, errorNumber);
    case EROFS:
        return fileError(FileErrorCode::writeVolumeReadOnly,
                         QStringLiteral("The file “%1” couldn’t be saved because the volume is read only.").arg(name),
                         path, errorNumber);
    case ENAMETOOLONG:
        return fileError(FileErrorCode::writeInvalidFileName,
                         QStringLiteral("The file name “%1” is invalid.").arg(name), path, errorNumber);
    default:
        return fileError(FileErrorCode::writeUnknown,
                         QStringLiteral("The file “%1” couldn’t be saved in the folder “%2”. (%3)")
                             .arg(name, folder, systemText(errorNumber)),
                         path, errorNumber);
    }
}

bool isPermissionDeniedError(const std::exception& error)
{
    if (const auto* appError = dynamic_cast<const Error*>(&error))
        return isDeniedAt(*appError, 0);
    if (const auto* systemError = dynamic_cast<const std::system_error*>(&error)) {
        // Mapped to a portable condition first, so the comparison does not depend on the category
        // the code came from.
        const auto condition = systemError->code().default_error_condition();
        return condition == std::errc::permission_denied || condition == std::errc::operation_not_permitted;
    }
    return false;
}

namespace {

// Whether a missing file is thrown or answered with none; other failures are thrown in both cases.
enum class MissingFile { error, none };

std::optional<QByteArray> readRegularFile(const QString& path, qint64 maxBytes, MissingFile missing)
{
    // Non-blocking, so that opening a FIFO without a writer returns at once;
    // the type is then checked on the opened descriptor, which no rename can
    // swap behind our back.
    FileDescriptor fd(::open(nativePath(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (fd.get() < 0 && missing == MissingFile::none && (errno == ENOENT || errno == ENOTDIR))
        return std::nullopt;
    if (fd.get() < 0)
        throw fileReadError(path, errno);
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0)
        throw fileReadError(path, errno);
    const QString name = QFileInfo(path).fileName();
    // A folder can be opened for reading too, and a pipe or device has no size to hold against the
    // limit.
    if (!S_ISREG(status.st_mode))
        throw fileError(FileErrorCode::readUnknown,
                        QStringLiteral("The file “%1” couldn’t be opened because it is not a regular file.").arg(name),
                        path, S_ISDIR(status.st_mode) ? EISDIR : EINVAL);
    const auto tooLarge = [&] {
        return fileError(FileErrorCode::readUnknown,
                         QStringLiteral("The file “%1” couldn’t be opened because it is larger than %2 bytes.")
                             .arg(name)
                             .arg(maxBytes),
                         path, EFBIG);
    };
    // Refused before a byte is read, which also keeps the reservation below within `maxBytes`. A
    // file of exactly that size passes.
    if (status.st_size > maxBytes)
        throw tooLarge();
    QByteArray data;
    data.reserve(qsizetype(status.st_size));
    char buffer[64 * 1024];
    // Reads until read() returns 0 and does not rely on st_size, as some files, such as many under
    // /proc, report a size of 0.
    for (;;) {
        const ssize_t count = ::read(fd.get(), buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            throw fileReadError(path, errno);
        }
        if (count == 0)
            break;
        // The file may grow while it is read.
        if (data.size() + count > maxBytes)
            throw tooLarge();
        data.append(buffer, qsizetype(count));
    }
    return data;
}

} // namespace

QByteArray readFileContents(const QString& path, qint64 maxBytes)
{
    // Dereferenced without a check, because with MissingFile::error the reader either returns data
    // or throws.
    return std::move(*readRegularFile(path, maxBytes, MissingFile::error));
}

std::optional<QByteArray> readFileContentsIfPresent(const QString& path, qint64 maxBytes)
{
    return readRegularFile(path, maxBytes, MissingFile::none);
}

namespace {

// With umask a replaced file also passes on its permission bits; ownerOnly gives 0600 even where
// the old file was more open.
enum class NewFileAccess { umask, ownerOnly };

// The order matters: the data is written, synced and closed before the rename, so `path` is only
// ever replaced by a complete file, and a failure up to then leaves the old one. A symbolic link
// at `path` is replaced itself, not followed.
void writeAtomically(const QString& path, const QByteArray& data, NewFileAccess access)
{
    const QFileInfo info(path);
    // A path that ends in a slash has no file name and can only mean a folder.
    if (info.fileName().isEmpty())
        throw fileWriteError(path, EISDIR);
    const std::string target = nativePath(info.absoluteFilePath());
    const QString folder = info.absolutePath();

    std::string temporary;
    int descriptor = -1;
    // Only a name already taken leads to another try. For notes.txt a name may be
    // .notes.txt.0000a1b2.tmp, in the target's own folder because rename() cannot cross file
    // systems.
    for (int attempt = 0; attempt < 100 && descriptor < 0; ++attempt) {
        const QString name = QStringLiteral(".%1.%2.tmp")
                                 .arg(info.fileName())
                                 .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        temporary = nativePath(QDir(folder).filePath(name));
        // 0666 lets the umask decide, as for any newly created file.
        const mode_t mode = access == NewFileAccess::ownerOnly ? 0600 : 0666;
        descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (descriptor < 0 && errno != EEXIST)
            throw fileWriteError(path, errno);
    }
    if (descriptor < 0)
        throw fileWriteError(path, EEXIST);
    FileDescriptor fd(descriptor);

    // The error number is copied into the parameter before unlink() can change errno. The
    // descriptor is closed by its owner when the exception leaves the function.
    const auto fail = [&](int errorNumber) {
        ::unlink(temporary.c_str());
        return fileWriteError(path, errorNumber);
    };

    // The rename brings in a new inode with a mode of its own. Without this step a script with
    // 0755 would come back as 0644 under a umask of 022.
    struct stat existing {};
    if (access == NewFileAccess::umask && ::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
        ::fchmod(fd.get(), existing.st_mode & 07777);

    if (const int error = writeAllBytes(fd.get(), data.constData(), data.size()))
        throw fail(error);
    if (::fsync(fd.get()) != 0)
        throw fail(errno);
    if (const int error = fd.close())
        throw fail(error);
    if (::rename(temporary.c_str(), target.c_str()) != 0)
        throw fail(errno);

    // The rename itself is durable only once the folder is synced.
    const int folderDescriptor = ::open(nativePath(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Failures here are not reported, as the new content is already in place.
    if (folderDescriptor >= 0) {
        ::fsync(folderDescriptor);
        ::close(folderDescriptor);
    }
}

} // namespace

void writeFileAtomically(const QString& path, const QByteArray& data)
{
    writeAtomically(path, data, NewFileAccess::umask);
}

void writePrivateFileAtomically(const QString& path, const QByteArray& data)
{
    writeAtomically(path, data, NewFileAccess::ownerOnly);
}

void removeItemLogged(const QString& path)
{
    const std::string native = nativePath(path);
    struct stat status {};
    std::error_code error;
    // lstat does not follow links, so a dangling link is still found and removed. It also makes a
    // missing path an error, which remove_all alone would count as success.
    if (::lstat(native.c_str(), &status) != 0)
        error = std::error_code(errno, std::generic_category());
    else
        std::filesystem::remove_all(native, error);
    if (!error)
        return;
    const DomainError failure = fileWriteError(path, error.value());
    crashReporter().captureError(failure);
    logErrorMessage("Could not delete file: " + failure.localizedDescription());
}

QStringList contentsOfDirectoryLogged(const QString& folder)
{
    std::unique_ptr<DIR, int (*)(DIR*)> directory(::opendir(nativePath(folder).c_str()), &::closedir);
    if (!directory) {
        const DomainError failure = fileReadError(folder, errno);
        crashReporter().captureError(failure);
        logErrorMessage("Could not get contents of directory " + folder + ' ' + failure.localizedDescription());
        return {};
    }
    QStringList names;
    while (const dirent* entry = ::readdir(directory.get())) {
        // Leaves out the entries . and .. as well as hidden files, among them the temporary files
        // of a write in progress.
        if (entry->d_name[0] == '.')
            continue;
        names.append(QFile::decodeName(entry->d_name));
    }
    // readdir gives names in no fixed order. The sort goes by code unit, so "Zebra" comes before
    // "apple".
    std::sort(names.begin(), names.end());
    const QDir dir(folder);
    QStringList paths;
    paths.reserve(names.size());
    for (const QString& name : names)
        paths.append(dir.filePath(name));
    return paths;
}

std::optional<QDateTime> modificationDate(const QString& path)
{
    struct stat status {};
    if (::stat(nativePath(path).c_str(), &status) != 0)
        return std::nullopt;
    // Nanoseconds are cut to whole milliseconds: 5 s and 1,999,999 ns give 5001.
    const qint64 milliseconds = qint64(status.st_mtim.tv_sec) * 1000 + status.st_mtim.tv_nsec / 1000000;
    return QDateTime::fromMSecsSinceEpoch(milliseconds, QTimeZone::utc());
}

} // namespace velm
