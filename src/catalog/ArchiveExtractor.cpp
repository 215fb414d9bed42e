/*
 * Measures and unpacks archives through libarchive, reached by way of a function table. Extraction
 * reads the archive twice: one pass checks the entry names and types and adds up the sizes, the
 * next writes the files. An archive is read as a forward stream, so each pass opens its own
 * reader. Failures while extracting leave through one helper that throws, and the smart pointer
 * around the reader frees it on the way out. Measuring reports failure as an empty optional
 * instead.
 */
#include "catalog/ArchiveExtractor.h"

#include "catalog/ModelInstallError.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include "util/ArchiveLibrary.h"

#include <memory>

namespace velm {
namespace {

const ArchiveLibrary& archives()
{
    return ArchiveLibrary::get();
}

using ArchivePtr = std::unique_ptr<struct archive, decltype(&::archive_read_free)>;

// Returns a null pointer when the file cannot be opened. The handle is freed at that point and its
// error text goes with it, which is why callers report a fixed message.
ArchivePtr openArchive(const QString& path)
{
    ArchivePtr reader(archives().archive_read_new(), archives().archive_read_free);
    archives().archive_read_support_filter_all(reader.get());
    archives().archive_read_support_format_all(reader.get());
    // libarchive reads the file in blocks of 1 << 20 bytes, 1 MiB.
    if (archives().archive_read_open_filename(reader.get(), QFile::encodeName(path).constData(), 1 << 20) != ARCHIVE_OK)
        return ArchivePtr(nullptr, archives().archive_read_free);
    return reader;
}

QString entryPath(struct archive_entry* entry)
{
    // The UTF-8 form comes first; a name that has none is decoded with the local file name
    // encoding.
    if (const char* utf8 = archives().archive_entry_pathname_utf8(entry))
        return QString::fromUtf8(utf8);
    return QFile::decodeName(archives().archive_entry_pathname(entry));
}

[[noreturn]] void fail(const QString& archivePath, const QString& detail)
{
    throw ModelInstallError::extractionFailed(QFileInfo(archivePath).fileName(), detail);
}

QString archiveErrorText(struct archive* reader)
{
    // libarchive may have no message for the failure, so a fixed text stands in for null.
    const char* text = archives().archive_error_string(reader);
    return text ? QString::fromUtf8(text) : QStringLiteral("unreadable archive");
}

} // namespace

std::optional<QString> ArchiveExtractor::unsafeEntryReason(const QString& path)
{
    if (path.isEmpty())
        return QStringLiteral("empty entry name");
    // A colon in second place catches drive prefixes: "C:\x" and "C:x" are both refused.
    if (path.startsWith(QLatin1Char('/')) || path.startsWith(QLatin1Char('\\')) ||
        (path.size() >= 2 && path.at(1) == QLatin1Char(':')))
        return QStringLiteral("absolute path ") + path;
    // Backslashes count as separators, so "a\..\b" splits into "a", "..", "b" and is refused. The
    // match is on whole pieces: "a..b" passes, while "a/../b" is refused even though it would stay
    // inside.
    const QStringList pieces = QString(path).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'));
    for (const QString& piece : pieces) {
        if (piece == QLatin1StringView(".."))
            return QStringLiteral("path leaves the folder: ") + path;
    }
    return std::nullopt;
}

std::optional<qint64> ArchiveExtractor::uncompressedSize(const QString& archivePath)
{
    ArchivePtr reader = openArchive(archivePath);
    if (!reader)
        return std::nullopt;
    qint64 total = 0;
    struct archive_entry* entry = nullptr;
    int status = ARCHIVE_OK;
    while ((status = archives().archive_read_next_header(reader.get(), &entry)) == ARCHIVE_OK) {
        // Some formats do not record a size up front; such entries add nothing, so the total can
        // be lower than the real size.
        if (archives().archive_entry_size_is_set(entry))
            total += archives().archive_entry_size(entry);
        archives().archive_read_data_skip(reader.get());
    }
    // The loop ends on any status but ARCHIVE_OK, warnings included; only a true end of archive
    // makes the total valid.
    if (status != ARCHIVE_EOF)
        return std::nullopt;
    return total;
}

void ArchiveExtractor::extract(const QString& archivePath, const QString& destination,
                               const std::function<void(double)>& progress)
{
    // First pass: refuse the whole archive when any entry is unsafe, before
    // a single byte is written.
    qint64 total = 0;
    {
        ArchivePtr reader = openArchive(archivePath);
        if (!reader)
            fail(archivePath, QStringLiteral("cannot open archive"));
        struct archive_entry* entry = nullptr;
        int status = ARCHIVE_OK;
        while ((status = archives().archive_read_next_header(reader.get(), &entry)) == ARCHIVE_OK) {
            const QString path = entryPath(entry);
            if (const auto reason = unsafeEntryReason(path))
                fail(archivePath, QStringLiteral("refused entry: ") + *reason);
            const mode_t type = archives().archive_entry_filetype(entry);
            // Links are tested apart from the type because a hard link can carry the type of a
            // regular file.
            if (archives().archive_entry_hardlink(entry) || archives().archive_entry_symlink(entry) ||
                (type != AE_IFREG && type != AE_IFDIR))
                fail(archivePath, QStringLiteral("refused entry: link or special file ") + path);
            if (archives().archive_entry_size_is_set(entry))
                total += archives().archive_entry_size(entry);
            archives().archive_read_data_skip(reader.get());
        }
        if (status != ARCHIVE_EOF)
            fail(archivePath, archiveErrorText(reader.get()));
    }

    ArchivePtr reader = openArchive(archivePath);
    if (!reader)
        fail(archivePath, QStringLiteral("cannot open archive"));
    const QString root = QDir(destination).absolutePath();
    qint64 extracted = 0;
    QElapsedTimer sinceReport;
    sinceReport.start();
    struct archive_entry* entry = nullptr;
    int status = ARCHIVE_OK;
    while ((status = archives().archive_read_next_header(reader.get(), &entry)) == ARCHIVE_OK) {
        const QString path = entryPath(entry);
        // cleanPath resolves "." and doubled separators, so the prefix test below compares plain
        // paths. The slash added to the prefix keeps "/out/model2" from passing as part of
        // "/out/model".
        const QString target = QDir::cleanPath(root + QLatin1Char('/') + path);
        // The first pass already refused these; checked again on the cleaned form.
        if (!target.startsWith(root + QLatin1Char('/')))
            fail(archivePath, QStringLiteral("refused entry: path leaves the folder: ") + path);
        if (archives().archive_entry_filetype(entry) == AE_IFDIR) {
            if (!QDir().mkpath(target))
                fail(archivePath, QStringLiteral("cannot create folder ") + path);
            continue;
        }
        // An archive may list a file without listing its folder first, so the parents are created
        // here; mkpath also succeeds when they exist.
        if (!QDir().mkpath(QFileInfo(target).absolutePath()))
            fail(archivePath, QStringLiteral("cannot create folder for ") + path);
        QFile file(target);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            fail(archivePath, QStringLiteral("cannot write ") + path + QStringLiteral(": ") + file.errorString());
        const void* block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        int read = ARCHIVE_OK;
        while ((read = archives().archive_read_data_block(reader.get(), &block, &size, &offset)) == ARCHIVE_OK) {
            // Blocks carry their own offset because sparse files leave gaps; seeking there keeps
            // the data in its place.
            if (!file.seek(offset) || file.write(static_cast<const char*>(block), qint64(size)) != qint64(size))
                fail(archivePath, QStringLiteral("cannot write ") + path + QStringLiteral(": ") + file.errorString());
            extracted += qint64(size);
            if (progress && total > 0 && sinceReport.elapsed() >= 100) {
                // With 400 bytes declared and 100 written this reports 0.25. The cap covers
                // entries whose size was not declared. A final 1.0 is not guaranteed, since
                // reports depend on the timer.
                progress(std::min(1.0, double(extracted) / double(total)));
                sinceReport.restart();
            }
        }
        if (read != ARCHIVE_EOF)
            fail(archivePath, archiveErrorText(reader.get()));
        // QFile buffers writes, so a full disk may show up only here; the destructor would close
        // the file without reporting it.
        if (!file.flush())
            fail(archivePath, QStringLiteral("cannot write ") + path + QStringLiteral(": ") + file.errorString());
    }
    if (status != ARCHIVE_EOF)
        fail(archivePath, archiveErrorText(reader.get()));
}

} // namespace velm
