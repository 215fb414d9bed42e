#pragma once

#include "util/Error.h"
#include "util/http/NetworkAccess.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace QCoro {
template <typename T> class Task;
}

namespace velm {

class SerialExecutor;

/// A failure of a problem report, with the text the report form shows.
class ReportUploadError : public Error, public UserFacingError {
public:
    enum class Kind { zipCreationFailed, uploadFailed, workingDirectoryCreationFailed, invalidURL, badServerResponse };
    ReportUploadError(Kind kind, QString detail = {}, qint64 status = 0);
    Kind kind() const { return m_kind; }
    qint64 status() const { return m_status; }
    QString domain() const override { return QStringLiteral("ReportUploadError"); }
    int code() const override { return int(m_kind); }
    QString localizedDescription() const override;
    QString localizedMessage() const override { return localizedDescription(); }

private:
    Kind m_kind;
    QString m_detail;
    qint64 m_status;
};

/// The server's answer to a report.
struct UploadResponse {
    bool success = false;
    QString filename;
    std::optional<QString> url;
};

/// Sends a recording folder with the user's description to the product's
/// report endpoint. The archive is made in-process in a private working
/// folder (mode 0700) and removed after the upload, whether it worked or
/// not: it holds the user's audio and transcript. Main thread.
class ReportUploadManager : public QObject {
    Q_OBJECT
public:
    using HeaderList = QList<std::pair<QByteArray, QByteArray>>;

    /// `apiBase` is the product host setting; "/upload-report" is appended.
    /// `privateParent` is where working folders are made (default: the
    /// user's runtime folder, else the cache folder).
    ReportUploadManager(NetworkAccess network, QUrl apiBase, std::function<HeaderList()> standardHeaders = {},
                        QString privateParent = {}, QObject* parent = nullptr);
    ~ReportUploadManager() override;

    QCoro::Task<UploadResponse> uploadReport(QString folderPath, QString message);

    /// Makes the working folder and the archive in it; returns the archive.
    /// Throws. Any thread.
    QString createZipWithMetadata(const QString& folderPath, const QString& message) const;
    QCoro::Task<UploadResponse> upload(QString zipPath);

    /// The folder of the recording the report form was opened for.
    const QString& recordingFolderPath() const { return m_recordingFolderPath; }
    void setRecordingFolderPath(const QString& path);

signals:
    void recordingFolderPathChanged(const QString& path);

private:
    NetworkAccess m_network;
    QUrl m_apiBase;
    std::function<HeaderList()> m_standardHeaders;
    QString m_privateParent;
    QString m_recordingFolderPath;
    std::unique_ptr<SerialExecutor> m_executor;
};

} // namespace velm
