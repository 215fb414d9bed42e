#pragma once

#include "catalog/Model.h"

#include <functional>

namespace velm {

/// Puts a downloaded file in place: a single model file, or an archive
/// extracted into a hidden staging folder beside the install folder and
/// swapped in with one final move or replacement. Runs on a download thread,
/// never on the main thread. Any thread; blocking.
class ModelInstaller {
public:
    /// Receives the extracted fraction of an archive while it unpacks.
    using ExtractionProgress = std::function<void(double fraction)>;

    /// Checks `archiveSHA256`/`archiveBytes` when the catalogue gives a
    /// digest, then installs. Throws ModelInstallError or a file error, or the
    /// engine's error for a format this build cannot run; on any failure the
    /// destination is unchanged and no staging folder or backup is left.
    static void install(const QString& downloadedFile, const Model& model, const QString& supportFolder,
                        bool replacingExisting, const ExtractionProgress& extractionProgress = {});

    /// SHA-256 of a file as 64 lower-case hexadecimal digits, read in 1 MiB
    /// pieces. Throws a file read error.
    static QString sha256OfFile(const QString& path);
};

} // namespace velm
