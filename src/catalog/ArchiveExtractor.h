#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace velm {

/// Unpacks model archives (zip and the other formats libarchive reads) into a
/// folder. Every entry is checked before anything is written: absolute paths,
/// ".." pieces, links and special files are refused, so nothing can land
/// outside the destination. Any thread; blocking.
class ArchiveExtractor {
public:
    /// Total uncompressed size of the archive's files; none when the archive
    /// cannot be read or holds nothing.
    static std::optional<qint64> uncompressedSize(const QString& archivePath);

    /// Extracts into the existing folder `destination`. `progress` receives
    /// the extracted fraction (0 to 1) at most every 0.1 s when the total is
    /// known. Throws ModelInstallError::extractionFailed; the partly filled
    /// destination is left to the caller.
    static void extract(const QString& archivePath, const QString& destination,
                        const std::function<void(double)>& progress = {});

    /// The reason an entry path is refused, or none for a safe relative path.
    static std::optional<QString> unsafeEntryReason(const QString& entryPath);
};

} // namespace velm
