#pragma once

#include "util/Error.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace velm {

/// Error domains of file operations. File failures are reported the way the
/// platform error objects of the stored-data formats describe them: a file
/// error (read/write code) wrapping the POSIX error number underneath.
inline const QString kCocoaErrorDomain = QStringLiteral("NSCocoaErrorDomain");
inline const QString kPOSIXErrorDomain = QStringLiteral("NSPOSIXErrorDomain");

/// Codes of file errors in kCocoaErrorDomain.
namespace FileErrorCode {
inline constexpr int noSuchFile = 4;
inline constexpr int readUnknown = 256;
inline constexpr int readNoPermission = 257;
inline constexpr int readNoSuchFile = 260;
inline constexpr int writeUnknown = 512;
inline constexpr int writeNoPermission = 513;
inline constexpr int writeInvalidFileName = 514;
inline constexpr int writeOutOfSpace = 640;
inline constexpr int writeVolumeReadOnly = 642;
inline constexpr int coderInvalidValue = 4866;
} // namespace FileErrorCode

/// An error in kPOSIXErrorDomain with the system's text for the number.
DomainError posixError(int errorNumber);
/// A read failure of `path` for a POSIX error number (257, 260 or 256),
/// with the POSIX error as its underlying error.
DomainError fileReadError(const QString& path, int errorNumber);
/// A write failure of `path` for a POSIX error number, likewise.
DomainError fileWriteError(const QString& path, int errorNumber);
/// Writes all `length` bytes to the descriptor, going on after a signal or
/// a short write. 0, or the POSIX error number. Any thread.
int writeAllBytes(int fd, const char* bytes, qint64 length);

/// True when the error means the operating system denied access: file error
/// 257, POSIX 1 or 13 (also as std::system_error), or any of these further
/// down the chain of underlying errors. Any thread.
bool isPermissionDeniedError(const std::exception& error);

/// The largest files the readers of the data folder accept, by kind: a
/// larger one is damaged or not ours, and reading it whole would only eat
/// memory.
namespace FileSizeLimit {
/// A mode, the settings, a model configuration or another small JSON store.
inline constexpr qint64 jsonStore = qint64(8) << 20;
/// A recording's meta.json, transcript and segments included.
inline constexpr qint64 recordingMetadata = qint64(64) << 20;
/// Anything else read whole.
inline constexpr qint64 wholeFile = qint64(1) << 30;
} // namespace FileSizeLimit

/// Reads a whole regular file (a link to one is followed) of at most
/// `maxBytes`; throws a fileReadError. A FIFO, device, socket or folder is
/// refused without blocking and without reading from it, so a planted FIFO
/// or a link to /dev/zero can neither hang the caller nor fill the memory.
/// Any thread.
QByteArray readFileContents(const QString& path, qint64 maxBytes = FileSizeLimit::wholeFile);
/// The same, but a file that does not exist is none, not an error: for the
/// files a first launch has not written yet, which would otherwise unwind.
std::optional<QByteArray> readFileContentsIfPresent(const QString& path,
                                                    qint64 maxBytes = FileSizeLimit::wholeFile);

/// Writes `data` to `path` through a temporary file in the same folder that
/// is then renamed over it, so readers never see a partial file and a failed
/// write leaves the previous file intact. An existing file keeps its
/// permission bits. Throws a fileWriteError. Any thread.
void writeFileAtomically(const QString& path, const QByteArray& data);

/// As writeFileAtomically, for files that hold what the user said or wrote:
/// the file is readable and writable by its owner only (0600), whatever the
/// umask or the permission bits of the file it replaces. Any thread.
void writePrivateFileAtomically(const QString& path, const QByteArray& data);

/// Removes a file or a folder with its contents; a failure is logged and
/// handed to the crash reporter, never thrown. Any thread.
void removeItemLogged(const QString& path);

/// The paths of a folder's visible entries (no dot-files), sorted by name;
/// empty after logging when the folder cannot be listed. Any thread.
QStringList contentsOfDirectoryLogged(const QString& folder);

/// The item's modification time (UTC), or none when it cannot be read.
std::optional<QDateTime> modificationDate(const QString& path);

} // namespace velm
