#include "history/ReportUploadManager.h"

#include "util/Logger.h"
#include "util/SerialExecutor.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUuid>

#include <qcoro/qcoronetworkreply.h>
#include <qcoro/qcorotask.h>

#include "util/ArchiveLibrary.h"

#include <sys/stat.h>

namespace velm {

namespace {

const ArchiveLibrary& archives()
{
    return ArchiveLibrary::get();
}

QString translated(const char* text)
{
    return QCoreApplication::translate("history.infoReport", text);
}

/// Adds one file to the archive under `name`; throws on failure.
void addFile(archive* zip, const QString& path, const QString& name)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ReportUploadError(ReportUploadError::Kind::zipCreationFailed, file.errorString());
    archive_entry* entry = archives().archive_entry_new();
    archives().archive_entry_set_pathname_utf8(entry, name.toUtf8().constData());
    archives().archive_entry_set_size(entry, file.size());
    archives().archive_entry_set_filetype(entry, AE_IFREG);
    archives().archive_entry_set_perm(entry, 0600);
    archives().archive_entry_set_mtime(entry, QFileInfo(path).lastModified().toSecsSinceEpoch(), 0);
    const int header = archives().archive_write_header(zip, entry);
    archives().archive_entry_free(entry);
    if (header != ARCHIVE_OK)
        throw ReportUploadError(ReportUploadError::Kind::zipCreationFailed,
                                QString::fromUtf8(archives().archive_error_string(zip)));
    while (!file.atEnd()) {
        const QByteArray chunk = file.read(1 << 16);
        if (archives().archive_write_data(zip, chunk.constData(), std::size_t(chunk.size())) < 0)
            throw ReportUploadError(ReportUploadError::Kind::zipCreationFailed,
                                    QString::fromUtf8(archives().archive_error_string(zip)));
    }
}

} // namespace

ReportUploadError::ReportUploadError(Kind kind, QString detail, qint64 status)
    : m_kind(kind), m_detail(std::move(detail)), m_status(status)
{
}

QString ReportUploadError::localizedDescription() const
{
    switch (m_kind) {
    case Kind::zipCreationFailed: return translated("Failed to create zip file: ") + m_detail;
    case Kind::uploadFailed: return translated("Upload failed with status code: %1").arg(m_status);
    case Kind::workingDirectoryCreationFailed: return translated("Failed to create temporary working directory");
    case Kind::invalidURL: return translated("Invalid upload URL");
    case Kind::badServerResponse: return translated("Received invalid response from server");
    }
    return {};
}

ReportUploadManager::ReportUploadManager(NetworkAccess network, QUrl apiBase,
                                         std::function<HeaderList()> standardHeaders, QString privateParent,
                                         QObject* parent)
    : QObject(parent), m_network(network), m_apiBase(std::move(apiBase)), m_standardHeaders(std::move(standardHeaders)),
      m_privateParent(std::move(privateParent)),
      m_executor(std::make_unique<SerialExecutor>(QStringLiteral("velm.report-archive")))
{
    if (m_privateParent.isEmpty()) {
        m_privateParent = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        if (m_privateParent.isEmpty())
            m_privateParent = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    }
}

ReportUploadManager::~ReportUploadManager() = default;

QString ReportUploadManager::createZipWithMetadata(const QString& folderPath, const QString& message) const
{
    // A private folder: /tmp is shared, and the archive holds the recording.
    const QString reports = QDir(m_privateParent).filePath(QStringLiteral("velmorandine-reports"));
    QDir().mkpath(reports);
    ::chmod(QFile::encodeName(reports).constData(), 0700);
    const QString working = QDir(reports).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces));
    if (::mkdir(QFile::encodeName(working).constData(), 0700) != 0)
        throw ReportUploadError(ReportUploadError::Kind::workingDirectoryCreationFailed);

    const QJsonObject metadata{
        {QStringLiteral("timestamp"), QDateTime::currentDateTimeUtc().toString(Qt::ISODate)},
        {QStringLiteral("message"), message},
        {QStringLiteral("reportId"), QUuid::createUuid().toString(QUuid::WithoutBraces)},
    };
    const QString zipPath = QDir(working).filePath(
        QStringLiteral("report_%1.zip").arg(double(QDateTime::currentMSecsSinceEpoch()) / 1000.0, 0, 'f', 3));
    try {
        if (!QFileInfo(folderPath).isDir())
            throw ReportUploadError(ReportUploadError::Kind::zipCreationFailed,
                                    QStringLiteral("The recording folder %1 does not exist").arg(folderPath));
        std::unique_ptr<archive, decltype(&::archive_write_free)> zip(archives().archive_write_new(),
                                                                      archives().archive_write_free);
        archives().archive_write_set_format_zip(zip.get());
        if (archives().archive_write_open_filename(zip.get(), QFile::encodeName(zipPath).constData()) != ARCHIVE_OK)
            throw ReportUploadError(ReportUploadError::Kind::zipCreationFailed,
                                    QString::fromUtf8(archives().archive_error_string(zip.get())));
        const QString metadataPath = QDir(working).filePath(QStringLiteral("metadata.json"));
        QFile metadataFile(metadataPath);
        if (!metadataFile.open(QIODevice::WriteOnly) ||
            metadataFile.write(QJsonDocument(metadata).toJson(QJsonDocument::Compact)) < 0)
            throw ReportUploadError(ReportUploadError::Kind::zipCreationFailed, metadataFile.errorString());
        metadataFile.close();
        addFile(zip.get(), metadataPath, QStringLiteral("metadata.json"));
        QDirIterator entries(folderPath, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                             QDirIterator::Subdirectories);
        while (entries.hasNext()) {
            const QString path = entries.next();
            addFile(zip.get(), path, QDir(folderPath).relativeFilePath(path));
        }
        if (archives().archive_write_close(zip.get()) != ARCHIVE_OK)
            throw ReportUploadError(ReportUploadError::Kind::zipCreationFailed,
                                    QString::fromUtf8(archives().archive_error_string(zip.get())));
    } catch (...) {
        QDir(working).removeRecursively();
        throw;
    }
    return zipPath;
}

QCoro::Task<UploadResponse> ReportUploadManager::upload(QString zipPath)
{
    QUrl endpoint = m_apiBase;
    endpoint.setPath(endpoint.path().remove(QRegularExpression(QStringLiteral("/+$"))) +
                     QStringLiteral("/upload-report"));
    if (!endpoint.isValid() || endpoint.scheme().isEmpty())
        throw ReportUploadError(ReportUploadError::Kind::invalidURL);
    QNetworkRequest request(endpoint);
    request.setTransferTimeout(60000);
    request.setRawHeader("Content-Type", "application/zip");
    if (m_standardHeaders)
        for (const auto& [name, value] : m_standardHeaders())
            request.setRawHeader(name, value);
    auto file = std::make_unique<QFile>(zipPath);
    if (!file->open(QIODevice::ReadOnly))
        throw ReportUploadError(ReportUploadError::Kind::zipCreationFailed, file->errorString());
    QNetworkReply* reply = m_network->post(request, file.get());
    file->setParent(reply);
    file.release();
    co_await reply;
    reply->deleteLater();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        if (reply->error() != QNetworkReply::NoError)
            throw DomainError(QStringLiteral("QNetworkReply"), int(reply->error()), reply->errorString());
        throw ReportUploadError(ReportUploadError::Kind::badServerResponse);
    }
    if (status.toInt() != 200)
        throw ReportUploadError(ReportUploadError::Kind::uploadFailed, {}, status.toInt());
    const QJsonDocument document = QJsonDocument::fromJson(reply->readAll());
    const QJsonObject object = document.object();
    if (!object.value(QLatin1String("success")).isBool() || !object.value(QLatin1String("filename")).isString())
        throw DomainError(QStringLiteral("UploadResponse"), 4864,
                          QStringLiteral("The data couldn’t be read because it isn’t in the correct format."));
    UploadResponse response{object.value(QLatin1String("success")).toBool(),
                            object.value(QLatin1String("filename")).toString(), std::nullopt};
    if (object.value(QLatin1String("url")).isString())
        response.url = object.value(QLatin1String("url")).toString();
    co_return response;
}

QCoro::Task<UploadResponse> ReportUploadManager::uploadReport(QString folderPath, QString message)
{
    const ReportUploadManager* self = this;
    auto packing =
        m_executor->run([self, folderPath, message] { return self->createZipWithMetadata(folderPath, message); });
    const QString zipPath = co_await packing;
    const QString working = QFileInfo(zipPath).absolutePath();
    std::exception_ptr failure;
    UploadResponse response;
    try {
        response = co_await upload(zipPath);
    } catch (const std::exception& error) {
        logErrorMessage("Error uploading report:", localizedDescriptionOf(error));
        failure = std::current_exception();
    }
    // Whatever the outcome, the copy of the recording goes.
    QDir(working).removeRecursively();
    if (failure)
        std::rethrow_exception(failure);
    co_return response;
}

void ReportUploadManager::setRecordingFolderPath(const QString& path)
{
    if (path == m_recordingFolderPath)
        return;
    m_recordingFolderPath = path;
    emit recordingFolderPathChanged(path);
}

} // namespace velm
