/*
 * Sorts a dropped URL into a kind by its file status and extension, then maps each kind that
 * cannot be imported to a notice. The extension test for URLs works on the name alone and does not
 * touch the disk.
 */
#include "ui/vocabulary/DroppedFile.h"

#include <QFile>

#include <sys/stat.h>

namespace velm {

QString DroppedFile::extensionOf(const QString& path)
{
    const QString name = path.section(u'/', -1);
    const qsizetype dot = name.lastIndexOf(u'.');
    // A leading dot starts a hidden name, not an extension.
    if (dot <= 0)
        return {};
    // "/a/list.old.CSV" gives "csv", while ".csv" and "list" give nothing.
    return name.mid(dot + 1).toLower();
}

bool DroppedFile::hasCSVExtension(const QUrl& url)
{
    return url.isValid() && extensionOf(url.path()) == QStringLiteral("csv");
}

DroppedFile DroppedFile::inspect(const QUrl& url)
{
    // Starts as missing, so each early return below reports that kind.
    DroppedFile file;
    if (!url.isLocalFile())
        return file;
    file.path = url.toLocalFile();
    file.extension = extensionOf(file.path);
    struct stat status {};
    // stat() follows links: a link is judged by its target, and a broken one fails here.
    if (file.path.isEmpty() || ::stat(QFile::encodeName(file.path).constData(), &status) != 0)
        return file;
    // Tested before the extension counts, so a folder named "words.csv" is still a folder.
    if (S_ISDIR(status.st_mode))
        file.kind = Kind::folder;
    else if (S_ISREG(status.st_mode))
        file.kind = file.extension == QStringLiteral("csv") ? Kind::csv : Kind::otherType;
    return file;
}

std::optional<ImportNotice> DroppedFile::rejection() const
{
    switch (kind) {
    case Kind::missing: return ImportNotice::fileNotFound();
    case Kind::folder: return ImportNotice::folderNotSupported();
    case Kind::otherType: return ImportNotice::wrongFileType(extension);
    case Kind::csv: break;
    }
    return std::nullopt;
}

} // namespace velm
