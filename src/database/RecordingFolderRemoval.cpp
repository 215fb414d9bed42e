#include "database/RecordingFolderRemoval.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace velm {

namespace {

const QStringList& recordingFileNames()
{
    // ".meeting-in-progress": the mark of a meeting still recording;
    // ".held-writes": its reserve naming what a full disk held in memory,
    // and the spare room freed to write it on a copy-on-write disk.
    static const QStringList kNames{QStringLiteral("meta.json"),
                                    QStringLiteral("output.ogg"),
                                    QStringLiteral("output.wav"),
                                    QStringLiteral("output-converted.wav"),
                                    QStringLiteral(".meeting-in-progress"),
                                    QStringLiteral(".held-writes"),
                                    QStringLiteral(".held-writes.spare")};
    return kNames;
}

QString systemText(int errorNumber)
{
    return QString::fromLocal8Bit(std::strerror(errorNumber));
}

} // namespace

bool isRecordingFolderFile(const QString& name)
{
    if (recordingFileNames().contains(name))
        return true;
    // ".<name>.<random>.tmp" of the atomic writer, ".<name>.rewrite" of the audio rewrite.
    for (const QString& own : recordingFileNames()) {
        const QString prefix = QLatin1Char('.') + own + QLatin1Char('.');
        if (name.startsWith(prefix) &&
            (name.endsWith(QLatin1String(".tmp")) || name == prefix + QLatin1String("rewrite")))
            return true;
    }
    return false;
}

RecordingFolderRemoval removeRecordingFolder(const QString& path)
{
    RecordingFolderRemoval result;
    const QByteArray native = QFile::encodeName(path);
    struct stat status {};
    if (::lstat(native.constData(), &status) != 0) {
        result.error = systemText(errno);
        return result;
    }
    if (S_ISLNK(status.st_mode)) {
        // Whatever the link points to was never ours.
        if (::unlink(native.constData()) == 0)
            result.removed = true;
        else
            result.error = systemText(errno);
        return result;
    }
    // Opened without following a link, so the folder cannot be swapped for
    // one between the check above and the removal of its entries.
    const int folder = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) {
        result.error = systemText(errno);
        return result;
    }
    DIR* entries = ::fdopendir(folder);
    if (!entries) {
        result.error = systemText(errno);
        ::close(folder);
        return result;
    }
    // Names first: removing entries while the listing runs may skip others.
    std::vector<QByteArray> names;
    while (const dirent* entry = ::readdir(entries)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.push_back(name);
    }
    for (const QByteArray& name : names) {
        struct stat entryStatus {};
        const bool known = ::fstatat(folder, name.constData(), &entryStatus, AT_SYMLINK_NOFOLLOW) == 0 &&
                           (S_ISREG(entryStatus.st_mode) || S_ISLNK(entryStatus.st_mode)) &&
                           isRecordingFolderFile(QFile::decodeName(name));
        if (!known) {
            result.keptNames << QFile::decodeName(name);
            continue;
        }
        if (::unlinkat(folder, name.constData(), 0) != 0 && errno != ENOENT) {
            result.error = QFile::decodeName(name) + QStringLiteral(": ") + systemText(errno);
            result.keptNames << QFile::decodeName(name);
        }
    }
    ::closedir(entries); // closes `folder` too
    if (!result.keptNames.isEmpty()) {
        if (result.error.isEmpty())
            result.error =
                QStringLiteral("it holds %1 item(s) the application did not make").arg(result.keptNames.size());
        return result;
    }
    if (::rmdir(native.constData()) == 0)
        result.removed = true;
    else
        result.error = systemText(errno);
    return result;
}

} // namespace velm
