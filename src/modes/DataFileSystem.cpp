/*
 * Implements the file operations of the JSON stores on the local disk, with one size limit for
 * reading and writing. Failures of listing, reading and writing are thrown, while a failed rename
 * is logged and reported as false. keepUnreadableFile() works through the interface alone, so it
 * behaves the same on a substitute file system.
 */
#include "modes/DataFileSystem.h"

#include "util/Error.h"
#include "util/FileUtilities.h"
#include "util/Logger.h"
#include "util/PrettyJson.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace velm {

// Divides by 1,048,576, so 1,572,864 bytes give "1.5 MB".
QString megabytesText(qint64 bytes)
{
    return QString::number(double(bytes) / double(1 << 20), 'f', 1) + QStringLiteral(" MB");
}

namespace {

DomainError storeTooLargeError(const QString& path, qint64 bytes)
{
    const QString name = QFileInfo(path).fileName();
    return DomainError(kCocoaErrorDomain, FileErrorCode::writeUnknown,
                       QStringLiteral("“%1” was not saved: it would take %2, more than the %3 it can hold. The "
                                      "previous version is kept.")
                           .arg(name, megabytesText(bytes), megabytesText(FileSizeLimit::jsonStore)));
}

class LocalDataFileSystem final : public DataFileSystem {
public:
    QStringList listFiles(const QString& folder) override
    {
        namespace fs = std::filesystem;
        std::error_code error;
        fs::directory_iterator it(fs::path(folder.toStdString()), error);
        if (error)
            throw std::system_error(error, "listing " + folder.toStdString());
        QStringList names;
        for (; it != fs::directory_iterator(); it.increment(error)) {
            if (error)
                throw std::system_error(error, "listing " + folder.toStdString());
            // Kept apart from `error`: an entry whose type can't be read is skipped and doesn't
            // fail the whole listing.
            std::error_code typeError;
            if (it->is_regular_file(typeError))
                names.append(QString::fromStdString(it->path().filename().string()));
        }
        // A failed increment turns the iterator into the end iterator, which leaves the loop
        // before the check inside it runs. Without this test a partial listing would pass for a
        // complete one.
        if (error)
            throw std::system_error(error, "listing " + folder.toStdString());
        std::sort(names.begin(), names.end());
        return names;
    }

    QByteArray read(const QString& path) override { return readFileContents(path, FileSizeLimit::jsonStore); }

    std::optional<QByteArray> readIfPresent(const QString& path) override
    {
        return readFileContentsIfPresent(path, FileSizeLimit::jsonStore);
    }

    void writeJSON(const QJsonValue& value, const QString& path) override
    {
        // read() refuses a file above the store limit, so writing one would
        // lose the whole store at the next launch; the previous file stays.
        const QByteArray data = prettyJSONData(value);
        // A file of exactly the limit is still written. The check precedes the write, so a refusal
        // leaves the disk untouched.
        if (data.size() > FileSizeLimit::jsonStore)
            throw storeTooLargeError(path, data.size());
        writeFileAtomically(path, data);
    }

    bool exists(const QString& path) override { return QFileInfo::exists(path); }

    void remove(const QString& path) override { removeItemLogged(path); }

    bool rename(const QString& from, const QString& to) override
    {
        std::error_code error;
        // On POSIX systems this replaces an existing file at the target without an error, so a
        // caller that must not lose one has to check first.
        std::filesystem::rename(from.toStdString(), to.toStdString(), error);
        if (error) {
            logErrorMessage("Could not move", from, "to", to + ":", QString::fromStdString(error.message()));
            return false;
        }
        return true;
    }
};

} // namespace

// Fallback for implementations that supply only read(). Just the missing-file error becomes none;
// every other one, such as a permission failure, is passed on, so an unreadable store isn't
// mistaken for an absent one.
std::optional<QByteArray> DataFileSystem::readIfPresent(const QString& path)
{
    try {
        return read(path);
    } catch (const Error& error) {
        if (error.domain() == kCocoaErrorDomain && error.code() == FileErrorCode::readNoSuchFile)
            return std::nullopt;
        throw;
    }
}

DataFileSystem& DataFileSystem::local()
{
    // Built on first use; C++ guarantees that this happens once even when several threads arrive
    // together.
    static LocalDataFileSystem instance;
    return instance;
}

std::optional<QString> keepUnreadableFile(DataFileSystem& files, const QString& path)
{
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = path + QStringLiteral(".unreadable-") + stamp;
    // The stamp has a resolution of one second, so a second file set aside within it needs a
    // suffix: "a.json.unreadable-20250102-030405" is followed by the same name with "-2", then
    // "-3".
    for (int attempt = 2; files.exists(target); ++attempt)
        target = path + QStringLiteral(".unreadable-") + stamp + QLatin1Char('-') + QString::number(attempt);
    if (!files.rename(path, target))
        return std::nullopt;
    return target;
}

} // namespace velm
