/*
 * Builds, signs and sends requests to the product's API and turns failures into APIManagerError. A
 * request starts with the base address from the user defaults, gains the standard headers and, if
 * asked for, the account key from the secure store, and then goes through the HTTP client. A reply
 * with an unsuccessful status is logged and returned, not thrown. The typed sendRequest template
 * builds on sendRaw and parseJsonBody, which know nothing of the payload type.
 */
#include "cloud/APIManager.h"

#include "platform/SecureStore.h"
#include "util/Logger.h"
#include "util/RequestSigner.h"
#include "util/UserDefaults.h"
#include "util/http/HttpClient.h"
#include "util/http/HttpError.h"
#include "util/http/HttpRequest.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QRegularExpression>
#include <QSysInfo>

namespace velm {

QString APIManagerError::caseName() const
{
    switch (m_case) {
    case Case::invalidURL: return QStringLiteral("invalidURL");
    case Case::invalidRequestJSON: return QStringLiteral("invalidRequestJSON");
    case Case::invalidHTTPResponse: return QStringLiteral("invalidHTTPResponse");
    case Case::invalidResponseJSON: return QStringLiteral("invalidResponseJSON");
    case Case::requestSessionFailed: return QStringLiteral("requestSessionFailed");
    }
    return {};
}

APIManager::APIManager(HttpClient& http, SecureStore& secureStore, UserDefaults& defaults, Identity identity)
    : m_http(http), m_secureStore(secureStore), m_defaults(defaults), m_identity(std::move(identity))
{
    m_defaults.registerDefaults({{QString::fromLatin1(kBaseURLKey), QString::fromLatin1(kDefaultBaseURL)}});
}

QByteArray APIManager::methodText(HTTPMethod method)
{
    switch (method) {
    case HTTPMethod::get: return "GET";
    case HTTPMethod::post: return "POST";
    case HTTPMethod::patch: return "PATCH";
    case HTTPMethod::deleteMethod: return "DELETE";
    }
    return "GET";
}

// Base and path are joined as plain text, so the path needs its leading slash; without it, "users"
// would run on into the host name.
QUrl APIManager::makeURL(const QString& path) const
{
    QString base = m_defaults.stringValue(QString::fromLatin1(kBaseURLKey));
    // Covers a stored value that is empty, for which the registered default may not step in.
    if (base.isEmpty())
        base = QString::fromLatin1(kDefaultBaseURL);
    // Strict mode refuses malformed text, such as a path with a raw space, where the tolerant mode
    // would repair it. The path must therefore arrive already encoded.
    const QUrl url(base + path, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        throw APIManagerError(APIManagerError::Case::invalidURL);
    return url;
}

QString APIManager::runningSystemVersion()
{
    // The kernel is what every Linux system has in common; "6.1.0-18-amd64" gives 6.1.0.
    static const QRegularExpression numbers(QStringLiteral("^(\\d+)(?:\\.(\\d+))?(?:\\.(\\d+))?"));
    // The match is anchored at the start and ends at the first character that does not fit.
    // "6.8-rc1" captures 6 and 8 but no third part, which gives 6.8.0.
    const auto match = numbers.match(QSysInfo::kernelVersion());
    if (!match.hasMatch())
        return QStringLiteral("0.0.0");
    auto part = [&](int index) {
        return match.captured(index).isEmpty() ? QStringLiteral("0") : match.captured(index);
    };
    return part(1) + QLatin1Char('.') + part(2) + QLatin1Char('.') + part(3);
}

// The device identifier is a parameter, so that another caller can send the same headers for the
// identifier it signs.
APIManager::Headers APIManager::standardHeaders(const QString& deviceIdentifier) const
{
    const QString osVersion = m_identity.osVersion.isEmpty() ? runningSystemVersion() : m_identity.osVersion;
    return {{QStringLiteral("X-ID"), deviceIdentifier},
            {QStringLiteral("X-Platform"), QString::fromLatin1(kPlatform)},
            {QStringLiteral("X-App-Version"), m_identity.appVersion},
            {QStringLiteral("X-OS-Version"), osVersion}};
}

QCoro::Task<HttpRequest> APIManager::makeRequest(HTTPMethod method, QString path, bool authorize) const
{
    HttpRequest request;
    // The address is checked first, so an invalid one throws before the secure store is read.
    request.url = makeURL(path);
    request.method = methodText(method);
    request.timeoutSeconds = kTimeoutSeconds;
    for (const auto& [name, value] : standardHeaders(m_identity.deviceIdentifier))
        request.setHeader(name.toUtf8(), value.toUtf8());
    if (authorize) {
        // Read anew for every request: a key changed by the account takes effect at once.
        const SecureStoreRead read = co_await m_secureStore.read(QString::fromLatin1(kAccountKeyItem));
        // A key that is missing or cannot be read does not stop the request: the header is then
        // sent with an empty token, and the server decides.
        const QString key = read.found() ? read.secret.trimmed() : QString();
        request.setHeader("Authorization", "Bearer " + key.toUtf8());
    }
    co_return request;
}

QCoro::Task<APIManager::RawReply> APIManager::sendRaw(HTTPMethod method, QString path, std::optional<QJsonValue> body,
                                                      bool authorize)
{
    HttpRequest request = co_await makeRequest(method, std::move(path), authorize);
    // No body means neither a content type nor a signature. A body must be an object or an array;
    // a bare string, number, boolean or null throws before anything is sent.
    if (body) {
        QByteArray bytes;
        if (body->isObject())
            bytes = QJsonDocument(body->toObject()).toJson(QJsonDocument::Compact);
        else if (body->isArray())
            bytes = QJsonDocument(body->toArray()).toJson(QJsonDocument::Compact);
        else
            throw APIManagerError(APIManagerError::Case::invalidRequestJSON);
        request.body = bytes;
        request.setHeader("Content-Type", "application/json");
        // The signature covers the very bytes that are sent. Serialising again or changing the
        // body after this point would make the two disagree.
        request.setHeader("X-Signature", hmacSignature(bytes).toUtf8());
    }
    HttpResponse response;
    try {
        // Every HttpError, a cancellation included, becomes requestSessionFailed here, so callers
        // of this class cannot tell these cases apart.
        response = co_await m_http.send(std::move(request));
    } catch (const HttpError&) {
        throw APIManagerError(APIManagerError::Case::requestSessionFailed);
    }
    // No real HTTP status is zero or negative, so such a value means there was no usable response.
    if (response.status <= 0)
        throw APIManagerError(APIManagerError::Case::invalidHTTPResponse);
    RawReply reply{response.status, response.body, {}};
    if (!response.isSuccess()) {
        reply.text = response.bodyText();
        logErrorMessage(QStringLiteral("Unsuccessful response code: %1 %2").arg(response.status).arg(reply.text));
    }
    co_return reply;
}

void APIManager::logDecodeFailure(const QString& reason)
{
    logErrorMessage(QStringLiteral("Failed to decode JSON response: ") + reason);
}

// Parses a reply body that may be any JSON value, and writes the reason for a failure if the
// caller passes a place for it.
std::optional<QJsonValue> parseJsonBody(const QByteArray& body, QString* reason)
{
    QJsonParseError error;
    // Wrapping lets a bare scalar reply parse as well as an object or array.
    const QJsonDocument document = QJsonDocument::fromJson("[" + body + "]", &error);
    // The array must hold exactly one value: "5" becomes [5] and passes, an empty body becomes []
    // and fails, and "1,2" becomes [1,2], which parses but fails on its size.
    if (error.error != QJsonParseError::NoError || !document.isArray() || document.array().size() != 1) {
        if (reason)
            *reason = body.trimmed().isEmpty() ? QStringLiteral("the reply body is empty") : error.errorString();
        return std::nullopt;
    }
    return document.array().first();
}

} // namespace velm
