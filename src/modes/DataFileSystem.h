#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <optional>

namespace velm {

/// The file operations of the JSON stores, behind one seam so that tests can
/// make them fail (permissions cannot be denied to root). Throwing calls
/// throw the errors of util/FileUtilities.h. Any thread.
class DataFileSystem {
public:
    virtual ~DataFileSystem() = default;
    /// Entry names of a folder (files only), sorted; throws when the folder
    /// cannot be listed (a permission failure is a permission error).
    virtual QStringList listFiles(const QString& folder) = 0;
    virtual QByteArray read(const QString& path) = 0;
    /// As read(), but a missing file is none rather than an error.
    virtual std::optional<QByteArray> readIfPresent(const QString& path);
    /// The shared pretty, sorted, atomic writer. Throws (and keeps the
    /// previous file) when the encoded file would be larger than read()
    /// accepts.
    virtual void writeJSON(const QJsonValue& value, const QString& path) = 0;
    virtual bool exists(const QString& path) = 0;
    /// Logs a failure; never throws.
    virtual void remove(const QString& path) = 0;
    /// Renames a file within its folder; false (logged) on failure.
    virtual bool rename(const QString& from, const QString& to) = 0;

    /// The process-wide local file system.
    static DataFileSystem& local();
};

/// "8.0 MB": a size in mebibytes with one decimal, as messages show it.
QString megabytesText(qint64 bytes);

/// Moves an unreadable file aside next to itself ("<name>.unreadable-<time>")
/// so that nothing overwrites it; returns the new path, none when it could
/// not be moved.
std::optional<QString> keepUnreadableFile(DataFileSystem& files, const QString& path);

} // namespace velm
