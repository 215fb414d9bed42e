#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace velm {

/// What a file holds, as its file system tells it without reading it: a
/// write in place or a file renamed over it changes it.
struct FileIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0;
    qint64 changedNs = 0;
    bool operator==(const FileIdentity&) const = default;
};

std::optional<FileIdentity> fileIdentityOf(int fd);
std::optional<FileIdentity> fileIdentityOf(const QString& path);

/// One piece of a file made from another: `length` bytes of the source from
/// `sourceOffset`, or `text` when `sourceOffset` is negative.
struct FilePiece {
    qint64 sourceOffset = -1;
    qint64 length = 0;
    QByteArray text;
};

/// Replaces `path` with the file made of `pieces` as writePrivateFileAtomically
/// does (a temporary file in the same folder, readable by its owner only,
/// synced, renamed over `path`, the folder synced): ranges of the open file
/// `source` are copied by the kernel, texts written. Returns the identity of
/// the file now at `path`. Throws a fileWriteError, `path` left as it was.
/// Any thread.
FileIdentity writePrivateFileFromPieces(const QString& path, int source, const std::vector<FilePiece>& pieces);

} // namespace velm
