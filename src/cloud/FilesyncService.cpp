/*
 * Carries file sync over HTTP: it asks for changes since a counter, and uploads, deletes and
 * downloads single files by sync path. Contents pass through the envelope in both directions: a
 * caller seals bytes with encryptFileData before upload, and hands what download returns to
 * decryptFileData. The static helpers report failure as an empty optional, and the coroutines turn
 * that into a thrown error. Upload and delete answers, like the change list, carry the server's
 * next counter, which goes back to the caller because nothing is remembered here between calls.
 */
#include "cloud/FilesyncService.h"

#include "cloud/APIManager.h"
#include "cloud/Vault.h"
#include "util/Encryption.h"
#include "util/Logger.h"
#include "util/RequestSigner.h"
#include "util/http/HttpClient.h"
#include "util/http/HttpRequest.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>
#include <QUuid>

namespace velm {

// The switch has no default, so a compiler can warn when a new enumerator is left out. The return
// after it is reached only by a value outside the enum.
QString rawValue(ApplicationFolderType type)
{
    switch (type) {
    case ApplicationFolderType::settings: return QStringLiteral("settings");
    case ApplicationFolderType::modes: return QStringLiteral("modes");
    case ApplicationFolderType::models: return QStringLiteral("models");
    case ApplicationFolderType::recordings: return QStringLiteral("recordings");
    }
    return {};
}

QString FilesyncError::localizedDescription() const
{
    switch (m_case) {
    case Case::uploadFailed: return QStringLiteral("uploadFailed(statusCode: %1)").arg(m_status);
    case Case::deleteFailed: return QStringLiteral("deleteFailed(statusCode: %1)").arg(m_status);
    case Case::conflict: return QStringLiteral("conflict");
    case Case::invalidURL: return QStringLiteral("invalidURL");
    case Case::badServerResponse: return QStringLiteral("badServerResponse");
    case Case::encryptionFailed: return QStringLiteral("encryptionFailed");
    case Case::decryptionFailed: return QStringLiteral("decryptionFailed");
    case Case::unauthorized: return QStringLiteral("unauthorized");
    case Case::noAccountKey: return QStringLiteral("no account key is stored");
    case Case::pathOutsideAppFolder: return QStringLiteral("the path leads outside the application folder");
    }
    return {};
}

namespace {

// Gives none for a body that is not JSON, since parsing then yields an empty object and the type
// checks fail. A next_counter of 42 gives 42; the string "42" gives none.
std::optional<qint64> nextCounterOf(const QByteArray& body)
{
    const QJsonObject object = QJsonDocument::fromJson(body).object();
    const QJsonValue counter = object.value(QLatin1String("next_counter"));
    if (!object.value(QLatin1String("success")).isBool() || !counter.isDouble())
        return std::nullopt;
    // The number passes through a double, so whole counters are exact up to 2^53.
    return qint64(counter.toDouble());
}

// The answer to a check for updates, accepted whole or not at all.
struct CheckUpdatesResponse {
    CheckUpdatesResult result;
    static std::optional<CheckUpdatesResponse> fromJson(const QJsonValue& value)
    {
        const QJsonObject object = value.toObject();
        const QJsonValue files = object.value(QLatin1String("files"));
        const QJsonValue counter = object.value(QLatin1String("next_counter"));
        // toObject and value give empty results on a wrong type, so the lookups above may run
        // before these checks.
        if (!value.isObject() || !object.value(QLatin1String("success")).isBool() || !files.isArray() ||
            !counter.isDouble())
            return std::nullopt;
        CheckUpdatesResponse response;
        response.result.nextCounter = qint64(counter.toDouble());
        for (const QJsonValue& entry : files.toArray()) {
            const QJsonObject file = entry.toObject();
            const QJsonValue name = file.value(QLatin1String("filename"));
            const QJsonValue modified = file.value(QLatin1String("last_modified"));
            const QJsonValue deleted = file.value(QLatin1String("deleted"));
            // One malformed entry rejects the whole list. Skipping it would hand out nextCounter
            // together with an incomplete list, and the caller could not tell that a change was
            // missing.
            if (!name.isString() || !modified.isString() || !deleted.isBool())
                return std::nullopt;
            response.result.files.append({name.toString(), modified.toString(), deleted.toBool()});
        }
        return response;
    }
};

} // namespace

FilesyncService::FilesyncService(APIManager& api, HttpClient& http, Vault& vault)
    : m_api(api), m_http(http), m_vault(vault)
{
}

// Cleaning comes first, so ".." steps inside the path are resolved before the comparison. With the
// folder /data/app, /data/app/modes/a.json gives modes/a.json, while /data/app/../x gives ../x and
// is refused.
std::optional<QString> FilesyncService::syncPath(const QString& appFolder, const QString& filePath)
{
    const QString relative = QDir(appFolder).relativeFilePath(QDir::cleanPath(filePath));
    // The folder itself has no sync path either. The absolute check matters on Windows, where a
    // file on another drive has no relative form and comes back absolute. A name that merely
    // begins with two dots, such as "..notes", is still accepted.
    if (relative.isEmpty() || relative == QLatin1String(".") || relative.startsWith(QLatin1String("../")) ||
        relative == QLatin1String("..") || QDir::isAbsolutePath(relative))
        return std::nullopt;
    return relative;
}

// The reverse of syncPath, but it refuses odd input instead of cleaning it. The backslash is a
// separator on Windows, so it would slip past the split on "/", and a null character would cut the
// path short in system calls that take C strings.
std::optional<QString> FilesyncService::localPath(const QString& appFolder, const QString& syncPath)
{
    // The path comes from the server: refuse anything that could leave the folder.
    if (syncPath.isEmpty() || QDir::isAbsolutePath(syncPath) || syncPath.contains(QLatin1Char('\\')) ||
        syncPath.contains(QChar(0)))
        return std::nullopt;
    const QStringList parts = syncPath.split(QLatin1Char('/'));
    // An empty part stands for a leading, doubled or trailing slash, so "modes//a.json" and
    // "modes/" are both refused.
    for (const QString& part : parts)
        if (part == QLatin1String("..") || part == QLatin1String(".") || part.isEmpty())
            return std::nullopt;
    return QDir::cleanPath(appFolder) + QLatin1Char('/') + syncPath;
}

QCoro::Task<CheckUpdatesResult> FilesyncService::checkUpdates(qint64 since)
{
    const auto response = co_await m_api.sendRequest<CheckUpdatesResponse>(
        APIManager::HTTPMethod::get, QStringLiteral("/file/check-updates?since=%1").arg(since), std::nullopt, true);
    // Tested before the general failure below, which would otherwise swallow it; the caller can
    // then tell a rejected login from a broken answer.
    if (response.status == 401)
        throw FilesyncError(FilesyncError::Case::unauthorized);
    if (!response.success || !response.data)
        throw FilesyncError(FilesyncError::Case::badServerResponse);
    co_return response.data->result;
}

// Lays out two form parts, the counter and then the file. The line breaks are part of the format:
// the empty line after the headers starts a part's content.
QByteArray FilesyncService::uploadBody(const QString& boundary, const QString& relativePath, const QByteArray& envelope,
                                       qint64 baseCounter)
{
    // A quote or a line break in the name would end the header field early.
    QString quotedName = relativePath;
    // The name a"b.json is sent as a%22b.json.
    quotedName.replace(QLatin1Char('"'), QLatin1String("%22"))
        .replace(QLatin1Char('\r'), QLatin1String("%0D"))
        .replace(QLatin1Char('\n'), QLatin1String("%0A"));
    const QByteArray b = boundary.toUtf8();
    QByteArray body;
    body += "--" + b + "\r\n";
    body += "Content-Disposition: form-data; name=\"base_counter\"\r\n\r\n";
    body += QByteArray::number(baseCounter) + "\r\n";
    body += "--" + b + "\r\n";
    body += "Content-Disposition: form-data; name=\"file\"; filename=\"" + quotedName.toUtf8() + "\"\r\n";
    body += "Content-Type: application/octet-stream\r\n\r\n";
    // The line break after the envelope belongs to the delimiter that follows, so the receiver
    // does not count it as file content.
    body += envelope + "\r\n";
    // The two extra dashes at the end mark the last delimiter; without them the form is
    // incomplete.
    body += "--" + b + "--\r\n";
    return body;
}

// The parameters are taken by value because the coroutine still uses them after it has been
// suspended, when a caller's temporaries may be gone.
QCoro::Task<qint64> FilesyncService::upload(QString relativePath, QByteArray envelope, qint64 baseCounter)
{
    HttpRequest request =
        co_await m_api.makeRequest(APIManager::HTTPMethod::post, QStringLiteral("/file/upload"), true);
    // A fresh random boundary makes it practically impossible for the delimiter to occur inside
    // the envelope, where it would split the file part.
    const QString boundary = QStringLiteral("Boundary-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    request.setHeader("Content-Type", "multipart/form-data; boundary=" + boundary.toUtf8());
    request.body = uploadBody(boundary, relativePath, envelope, baseCounter);
    const HttpResponse response = co_await m_http.send(std::move(request));
    // Zero or below is no HTTP status, so there is no server answer to interpret.
    if (response.status <= 0)
        throw FilesyncError(FilesyncError::Case::badServerResponse);
    if (response.isSuccess()) {
        logMessage(QStringLiteral("Upload success for %1 (HTTP %2)").arg(relativePath).arg(response.status));
        // The server has already accepted the file here. An answer without a readable counter
        // still throws, so a caller can see an error although the upload took place.
        const auto counter = nextCounterOf(response.body);
        if (!counter)
            throw APIManagerError(APIManagerError::Case::invalidResponseJSON);
        co_return *counter;
    }
    // A conflict gets its own case, so the caller can treat it differently from an upload that
    // simply failed.
    if (response.status == 409)
        throw FilesyncError(FilesyncError::Case::conflict);
    throw FilesyncError(FilesyncError::Case::uploadFailed, response.status);
}

QByteArray FilesyncService::filenameBody(const QString& relativePath)
{
    // The path modes/a.json becomes {"filename":"modes\/a.json"}. The escape is valid JSON and
    // decodes to the same path.
    QByteArray body =
        QJsonDocument(QJsonObject{{QStringLiteral("filename"), relativePath}}).toJson(QJsonDocument::Compact);
    // Slashes escaped as the account service's own clients send them; the
    // signature covers exactly these bytes.
    return body.replace("/", "\\/");
}

QCoro::Task<qint64> FilesyncService::deleteFile(QString relativePath)
{
    HttpRequest request =
        co_await m_api.makeRequest(APIManager::HTTPMethod::deleteMethod, QStringLiteral("/file/delete"), true);
    request.body = filenameBody(relativePath);
    request.setHeader("Content-Type", "application/json");
    // The signature is computed from the finished body, so the body must not change after this
    // line.
    request.setHeader("X-Signature", hmacSignature(request.body).toUtf8());
    const HttpResponse response = co_await m_http.send(std::move(request));
    if (response.status <= 0)
        throw FilesyncError(FilesyncError::Case::badServerResponse);
    if (response.isSuccess()) {
        logMessage(QStringLiteral("Remote delete success for %1 (HTTP %2)").arg(relativePath).arg(response.status));
        const auto counter = nextCounterOf(response.body);
        if (!counter)
            throw APIManagerError(APIManagerError::Case::invalidResponseJSON);
        co_return *counter;
    }
    // A file that is already gone is the wanted outcome, so this does not throw. The 0 returned is
    // not a counter from the server.
    if (response.status == 404) {
        logMessage(QStringLiteral("File %1 already deleted remotely (404)").arg(relativePath));
        co_return 0;
    }
    const QString bodyText = response.body.isEmpty() ? QStringLiteral("No body") : QString::fromUtf8(response.body);
    logErrorMessage(QStringLiteral("Remote delete failed for %1 with status %2. Response: %3")
                        .arg(relativePath)
                        .arg(response.status)
                        .arg(bodyText));
    throw FilesyncError(FilesyncError::Case::deleteFailed, response.status);
}

// Returns the body as received, still sealed.
QCoro::Task<QByteArray> FilesyncService::download(QString relativePath)
{
    HttpRequest request =
        co_await m_api.makeRequest(APIManager::HTTPMethod::post, QStringLiteral("/file/download"), true);
    request.body = filenameBody(relativePath);
    request.setHeader("Content-Type", "application/json");
    request.setHeader("X-Signature", hmacSignature(request.body).toUtf8());
    const HttpResponse response = co_await m_http.send(std::move(request));
    if (response.status <= 0)
        throw FilesyncError(FilesyncError::Case::badServerResponse);
    // Stricter than the success test of the other requests: another 2xx status, such as 204
    // without content, is an error here.
    if (response.status != 200) {
        logErrorMessage(QStringLiteral("%1 %2").arg(response.status).arg(response.bodyText()));
        throw FilesyncError(FilesyncError::Case::badServerResponse);
    }
    co_return response.body;
}

// A missing key and one of only white space both come back as an empty string, so callers need a
// single test. The vault is read on each call, so a changed key applies from the next file on.
QCoro::Task<QString> FilesyncService::accountKey()
{
    const QString key = (co_await m_vault.string(VaultItemKind::accountKey)).value_or(QString()).trimmed();
    co_return key;
}

// The file becomes base64 text first, because encryptString takes a string and arbitrary bytes
// would not survive the conversion. The two bytes "hi", for example, are sealed as "aGk=".
std::optional<QByteArray> FilesyncService::sealEnvelope(const QByteArray& data, const QString& accountKey)
{
    // Repeated here because this function can be called directly with any key. Sealing and opening
    // trim alike, so a stray line break around the key does not change the result.
    if (accountKey.trimmed().isEmpty())
        return std::nullopt;
    const std::optional<QString> sealed = encryptString(QString::fromLatin1(data.toBase64()), accountKey.trimmed());
    if (!sealed)
        return std::nullopt;
    return sealed->toLatin1();
}

// Undoes sealEnvelope in reverse order; a failure at any step gives none, never partial data.
std::optional<QByteArray> FilesyncService::openEnvelope(const QByteArray& envelope, const QString& accountKey)
{
    if (accountKey.trimmed().isEmpty())
        return std::nullopt;
    // Stateless makes a character cut off at the end count as an error instead of being kept for a
    // next call. The error flag is meaningful only once the text has been decoded.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(envelope);
    if (decoder.hasError())
        return std::nullopt;
    const std::optional<QString> opened = decryptString(text, accountKey.trimmed());
    if (!opened)
        return std::nullopt;
    // Without the abort option, invalid characters would be skipped silently and a different file
    // returned.
    const auto decoded = QByteArray::fromBase64Encoding(opened->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

// The key is tested before sealing because sealEnvelope also gives none for an empty key, and the
// two causes must reach the caller as different errors.
QCoro::Task<QByteArray> FilesyncService::encryptFileData(QByteArray data)
{
    logMessage(QStringLiteral("Encrypting %1 bytes").arg(data.size()));
    const QString key = co_await accountKey();
    if (key.isEmpty())
        throw FilesyncError(FilesyncError::Case::noAccountKey);
    const std::optional<QByteArray> envelope = sealEnvelope(data, key);
    if (!envelope)
        throw FilesyncError(FilesyncError::Case::encryptionFailed);
    logMessage(QStringLiteral("Encryption complete (%1 bytes)").arg(envelope->size()));
    co_return *envelope;
}

// As in encryptFileData, a missing key is reported apart from an envelope that does not open.
QCoro::Task<QByteArray> FilesyncService::decryptFileData(QByteArray envelope)
{
    logMessage(QStringLiteral("Decrypting %1 bytes").arg(envelope.size()));
    const QString key = co_await accountKey();
    if (key.isEmpty())
        throw FilesyncError(FilesyncError::Case::noAccountKey);
    const std::optional<QByteArray> data = openEnvelope(envelope, key);
    if (!data)
        throw FilesyncError(FilesyncError::Case::decryptionFailed);
    logMessage(QStringLiteral("Decryption complete (%1 bytes)").arg(data->size()));
    co_return *data;
}

} // namespace velm
