/*
 * Maps the outcome of an import, a file drop, an example save or a page edit to translated text,
 * then to the settings of the warning overlay. The static builders each return a complete notice
 * and keep no state. The builder fixes the title, message and style; warningConfig() later derives
 * the symbol and colour from the style alone, and the button, alignment and width are the same for
 * every notice.
 */
#include "ui/vocabulary/ImportNotice.h"

#include "modes/DataFileSystem.h"
#include "util/FileUtilities.h"

#include <QCoreApplication>

namespace velm {

namespace {

// The context "ImportNotice" is part of the lookup key, so changing it detaches the existing
// translations; Qt returns the source text when it finds none.
QString noticeText(const char* text)
{
    return QCoreApplication::translate("ImportNotice", text);
}

const QColor kSuccessGreen(0x34, 0xC7, 0x59);
const QColor kWarningOrange(0xFF, 0x95, 0x00);

} // namespace

ImportNotice ImportNotice::forError(const VocabularyCSVFailure& failure)
{
    return {noticeText("Import failed"), VocabularyCSV::message(failure), ImportNoticeStyle::warning};
}

ImportNotice ImportNotice::tooLargeToSave(qint64 bytes)
{
    // The two-value arg() fills both markers in one pass, so a percent sign in the first text is
    // not taken for the second marker.
    return {noticeText("Import failed"),
            noticeText("Your words and replacements can take up to %1 when saved; with this file they would take "
                       "%2. Nothing was imported. Import a smaller file, or remove entries you no longer need.")
                .arg(megabytesText(FileSizeLimit::jsonStore), megabytesText(bytes)),
            ImportNoticeStyle::warning};
}

ImportNotice ImportNotice::changeNotSaved(const QString& reason)
{
    return {noticeText("Change not saved"), reason, ImportNoticeStyle::warning};
}

ImportNotice ImportNotice::forCounts(int imported, int skipped, int malformed, int tooLong)
{
    // Must come first: a file with only a header has four zero counts and would otherwise read
    // "Nothing imported" with "Imported 0 items".
    if (imported == 0 && skipped == 0 && malformed == 0 && tooLong == 0)
        return {noticeText("Nothing to import"), noticeText("The CSV had no valid rows."), ImportNoticeStyle::info};
    // This line is present even for zero, so counts 0, 3, 0, 0 give "Imported 0 items" and
    // "Skipped 3 duplicates".
    QStringList lines{noticeText("Imported %1 items").arg(imported)};
    if (skipped > 0)
        lines.append(noticeText("Skipped %1 duplicates").arg(skipped));
    if (malformed > 0)
        lines.append(noticeText("%1 malformed rows").arg(malformed));
    if (tooLong > 0)
        lines.append(noticeText("%1 rows too long (words up to %2 characters, replacements up to %3)")
                         .arg(tooLong)
                         .arg(Settings::kMaxWordLength)
                         .arg(Settings::kMaxReplacementLength));
    ImportNotice notice{noticeText("Import complete"), lines.join(u'\n'), ImportNoticeStyle::success};
    // Only a merge that added nothing loses the success look. Counts 0, 2, 1, 0 become a warning
    // because a row was rejected; 0, 2, 0, 0 stay informational, since duplicates alone are no
    // problem; 5, 0, 3, 0 remain "Import complete".
    if (imported == 0) {
        notice.title = noticeText("Nothing imported");
        notice.style = malformed > 0 || tooLong > 0 ? ImportNoticeStyle::warning : ImportNoticeStyle::info;
    }
    return notice;
}

ImportNotice ImportNotice::fileNotFound()
{
    return {noticeText("File not found"), noticeText("Couldn't read the file you dropped. Please try again."),
            ImportNoticeStyle::warning};
}

ImportNotice ImportNotice::folderNotSupported()
{
    return {noticeText("Folders aren't supported"), noticeText("Drop a single .csv file to import vocabulary."),
            ImportNoticeStyle::warning};
}

ImportNotice ImportNotice::wrongFileType(const QString& extension)
{
    // The text supplies the dot itself, so the extension comes without one: "txt" reads as ".txt
    // files".
    const QString message =
        extension.isEmpty()
            ? noticeText("Only .csv files can be imported. Velmorandine can't read this file.")
            : noticeText("Only .csv files can be imported. Velmorandine can't read .%1 files.").arg(extension);
    return {noticeText("Wrong file type"), message, ImportNoticeStyle::warning};
}

ImportNotice ImportNotice::exampleNotSaved(const QString& reason)
{
    return {noticeText("Could not save example"), reason, ImportNoticeStyle::warning};
}

ImportNotice ImportNotice::importNotSaved(const QString& reason)
{
    return {noticeText("Import failed"),
            noticeText("The imported items could not be saved, so they were not added.") + u'\n' + reason,
            ImportNoticeStyle::warning};
}

WarningConfig ImportNotice::warningConfig() const
{
    WarningConfig config;
    config.title = title;
    config.message = message;
    // There is no default branch: a new style needs its own case here, or the icon stays as
    // WarningConfig initialises it.
    switch (style) {
    case ImportNoticeStyle::success:
        config.iconSpec =
            IconSpec::sfSymbol(QStringLiteral("checkmark.circle.fill"), WarningColor::fixed(kSuccessGreen));
        break;
    case ImportNoticeStyle::warning:
        config.iconSpec =
            IconSpec::sfSymbol(QStringLiteral("exclamationmark.triangle.fill"), WarningColor::fixed(kWarningOrange));
        break;
    case ImportNoticeStyle::info:
        config.iconSpec = IconSpec::sfSymbol(QStringLiteral("doc.text"), WarningColor::label(0.5));
        break;
    }
    config.primaryButtonText = noticeText("OK");
    config.primaryButtonRole = PrimaryButtonRole::normal;
    config.buttonLayout = ButtonLayout::vertical;
    config.contentAlignment = ContentAlignment::leading;
    config.width = 280;
    return config;
}

} // namespace velm
