#pragma once

#include "util/Error.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace velm {

class APIManager;
class HttpClient;
class Vault;

/// The synchronised folder kinds; the raw value is the folder's name.
enum class ApplicationFolderType { settings, modes, models, recordings };
QString rawValue(ApplicationFolderType type);

/// Failures of file sync.
class FilesyncError : public Error {
public:
    enum class Case {
        uploadFailed,
        deleteFailed,
        conflict,
        invalidURL,
        badServerResponse,
        encryptionFailed,
        decryptionFailed,
        unauthorized,
        noAccountKey,
        pathOutsideAppFolder,
    };

    explicit FilesyncError(Case value, int status = 0) : m_case(value), m_status(status) {}
    Case errorCase() const { return m_case; }
    int status() const { return m_status; } ///< For uploadFailed and deleteFailed.

    QString domain() const override { return QStringLiteral("FilesyncError"); }
    int code() const override { return int(m_case); }
    QString localizedDescription() const override;

private:
    Case m_case;
    int m_status;
};

/// One change the server reports.
struct FileUpdateStatus {
    QString filename; ///< The sync path.
    QString lastModified;
    bool deleted = false;
};

struct CheckUpdatesResult {
    QList<FileUpdateStatus> files;
    qint64 nextCounter = 0;
};

/// The wire side of file sync: the four requests under "/file/" and the
/// envelope that file contents travel in. Keeps no state. Main thread only.
///
/// The envelope is the base64 text of AES-256-GCM (nonce, ciphertext, tag)
/// over the base64 text of the file, under a key derived from the account
/// key. Without an account key nothing is sealed or opened: a key derived
/// from empty material would be known to anyone.
class FilesyncService {
public:
    FilesyncService(APIManager& api, HttpClient& http, Vault& vault);

    /// The sync path of an absolute file path inside `appFolder`: the path
    /// relative to it; none for a path outside it.
    static std::optional<QString> syncPath(const QString& appFolder, const QString& filePath);
    /// The local path of a sync path; none for one that would leave the folder.
    static std::optional<QString> localPath(const QString& appFolder, const QString& syncPath);

    QCoro::Task<CheckUpdatesResult> checkUpdates(qint64 since);
    QCoro::Task<qint64> upload(QString relativePath, QByteArray envelope, qint64 baseCounter);
    QCoro::Task<qint64> deleteFile(QString relativePath);
    QCoro::Task<QByteArray> download(QString relativePath);

    /// With the stored account key; throw encryptionFailed / decryptionFailed
    /// (noAccountKey when none is stored).
    QCoro::Task<QByteArray> encryptFileData(QByteArray data);
    QCoro::Task<QByteArray> decryptFileData(QByteArray envelope);

    static std::optional<QByteArray> sealEnvelope(const QByteArray& data, const QString& accountKey);
    static std::optional<QByteArray> openEnvelope(const QByteArray& envelope, const QString& accountKey);

    /// The multipart body of an upload.
    static QByteArray uploadBody(const QString& boundary, const QString& relativePath, const QByteArray& envelope,
                                 qint64 baseCounter);

private:
    QCoro::Task<QString> accountKey();
    static QByteArray filenameBody(const QString& relativePath);

    APIManager& m_api;
    HttpClient& m_http;
    Vault& m_vault;
};

} // namespace velm
