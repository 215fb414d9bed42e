#pragma once

#include "ui/dialogs/WarningConfig.h"
#include "ui/vocabulary/VocabularyCSV.h"

#include <QString>

namespace velm {

/// The look of a notice of the vocabulary import.
enum class ImportNoticeStyle { success, warning, info };

/// One outcome of an import, a drop or the example save, as the user reads
/// it in the window's warning overlay (one "OK" button, with the alert).
struct ImportNotice {
    QString title;
    QString message;
    ImportNoticeStyle style = ImportNoticeStyle::info;

    bool operator==(const ImportNotice&) const = default;

    static ImportNotice forError(const VocabularyCSVFailure& failure);
    /// The counts of a merge: "Import complete", "Nothing imported" or
    /// "Nothing to import", with one line per count that applies.
    static ImportNotice forCounts(int imported, int skipped, int malformed, int tooLong = 0);
    /// The import would make settings.json `bytes` long, more than the
    /// store reads back; nothing was imported.
    static ImportNotice tooLargeToSave(qint64 bytes);
    /// An edit on the page could not be saved; `reason` as the user reads it.
    static ImportNotice changeNotSaved(const QString& reason);
    static ImportNotice fileNotFound();
    static ImportNotice folderNotSupported();
    /// `extension` lower-cased; empty: a file without one.
    static ImportNotice wrongFileType(const QString& extension);
    static ImportNotice exampleNotSaved(const QString& reason);
    /// The merge succeeded but settings.json could not be written; `reason`
    /// as the user reads it.
    static ImportNotice importNotSaved(const QString& reason);

    /// The overlay's content: the style's symbol and colour, leading
    /// alignment, 280 points wide.
    WarningConfig warningConfig() const;
};

} // namespace velm
