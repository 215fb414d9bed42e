#pragma once

#include "ui/vocabulary/ImportNotice.h"

#include <QString>
#include <QUrl>

#include <optional>

namespace velm {

/// What a file dropped on the import sheet turns out to be. Only the file's
/// status is asked for (never its content), so a FIFO or a device is not
/// opened.
struct DroppedFile {
    enum class Kind { missing, folder, csv, otherType };
    Kind kind = Kind::missing;
    QString path;
    QString extension; ///< lower-cased; empty: none

    /// A remote URL, a broken link, a FIFO, a socket or a device node count
    /// as missing: nothing there can be imported.
    static DroppedFile inspect(const QUrl& url);
    /// The lower-cased extension of a file name ("" when it has none).
    static QString extensionOf(const QString& path);
    /// True for a URL whose extension is "csv" in any case: the "Import
    /// CSV" button takes those drops and ignores the rest.
    static bool hasCSVExtension(const QUrl& url);

    /// The notice of a drop that cannot be imported; none for a CSV file.
    std::optional<ImportNotice> rejection() const;
};

} // namespace velm
