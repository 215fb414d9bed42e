#pragma once

#include "util/Error.h"

#include <QByteArray>
#include <QCoroTask>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>
#include <utility>

namespace velm {

class HttpClient;
class SecureStore;
class UserDefaults;
struct HttpRequest;

/// The client's own failures; a non-2xx reply is no error.
class APIManagerError : public Error {
public:
    enum class Case { invalidURL, invalidRequestJSON, invalidHTTPResponse, invalidResponseJSON, requestSessionFailed };

    explicit APIManagerError(Case value) : m_case(value) {}
    Case errorCase() const { return m_case; }
    /// The case name, which log lines show.
    QString caseName() const;

    QString domain() const override { return QStringLiteral("APIManagerError"); }
    int code() const override { return int(m_case); }
    QString localizedDescription() const override { return caseName(); }
    friend bool operator==(const APIManagerError& a, const APIManagerError& b) { return a.m_case == b.m_case; }

private:
    Case m_case;
};

/// A reply of the product's API. A status outside 200...299 is carried here,
/// with the server's body text as `message`.
template <typename T> struct APIManagerResponse {
    qint64 status = 0;
    bool success = false;
    QString message;
    std::optional<T> data;
};

/// The product's API: request form, standard headers, bearer authorisation,
/// body signature and the reply envelope. Keeps no per-request state.
/// Main thread only.
class APIManager {
public:
    enum class HTTPMethod { get, post, patch, deleteMethod };
    using Headers = QList<std::pair<QString, QString>>;

    /// Reply type for callers that want no payload: the body is not looked at.
    struct EmptyJSONData {};

    /// User-defaults key of the API's https origin (scheme and host, no slash).
    static constexpr auto kBaseURLKey = "apiBaseURL";
    static constexpr auto kDefaultBaseURL = "https://api.velmorandine.example";
    /// Secure-store item holding the account key.
    static constexpr auto kAccountKeyItem = "accountKey";
    static constexpr auto kPlatform = "linux";
    static constexpr double kTimeoutSeconds = 60.0;

    struct Identity {
        QString deviceIdentifier; ///< "X-ID"
        QString appVersion;       ///< "X-App-Version"; empty when the build has none
        QString osVersion;        ///< "X-OS-Version"; empty: the running system's
    };

    APIManager(HttpClient& http, SecureStore& secureStore, UserDefaults& defaults, Identity identity);

    static QByteArray methodText(HTTPMethod method);

    /// The base address followed by `path`, unchanged; throws invalidURL.
    QUrl makeURL(const QString& path) const;
    /// The four identification headers.
    Headers standardHeaders(const QString& deviceIdentifier) const;
    /// A request with URL, method, 60-second time-out, the standard headers
    /// and, when `authorize`, "Authorization: Bearer <trimmed account key>".
    QCoro::Task<HttpRequest> makeRequest(HTTPMethod method, QString path, bool authorize) const;

    /// Sends one request; a JSON body is sent compact with its content type
    /// and "X-Signature". T is EmptyJSONData, QJsonValue, or a type with
    /// `static std::optional<T> fromJson(const QJsonValue&)`.
    template <typename T>
    QCoro::Task<APIManagerResponse<T>> sendRequest(HTTPMethod method, QString path, std::optional<QJsonValue> body,
                                                   bool authorize);

    /// "major.minor.patch" of the running system; the patch always present.
    static QString runningSystemVersion();

private:
    struct RawReply {
        qint64 status = 0;
        QByteArray body;
        QString text; ///< The body as text for a non-2xx reply.
    };
    QCoro::Task<RawReply> sendRaw(HTTPMethod method, QString path, std::optional<QJsonValue> body, bool authorize);
    static void logDecodeFailure(const QString& reason);

    HttpClient& m_http;
    SecureStore& m_secureStore;
    UserDefaults& m_defaults;
    Identity m_identity;
};

/// The decoded body of a reply; none when it is not valid JSON of the type.
std::optional<QJsonValue> parseJsonBody(const QByteArray& body, QString* reason);

template <typename T>
QCoro::Task<APIManagerResponse<T>> APIManager::sendRequest(HTTPMethod method, QString path,
                                                           std::optional<QJsonValue> body, bool authorize)
{
    const RawReply reply = co_await sendRaw(method, std::move(path), std::move(body), authorize);
    APIManagerResponse<T> response;
    response.status = reply.status;
    response.success = reply.status >= 200 && reply.status <= 299;
    if (!response.success) {
        response.message = reply.text;
        co_return response;
    }
    response.message = QStringLiteral("Success");
    if constexpr (std::is_same_v<T, EmptyJSONData>) {
        co_return response;
    } else {
        QString reason;
        const std::optional<QJsonValue> json = parseJsonBody(reply.body, &reason);
        if (!json) {
            logDecodeFailure(reason);
            throw APIManagerError(APIManagerError::Case::invalidResponseJSON);
        }
        if constexpr (std::is_same_v<T, QJsonValue>) {
            response.data = *json;
        } else {
            std::optional<T> decoded = T::fromJson(*json);
            if (!decoded) {
                logDecodeFailure(QStringLiteral("the reply does not have the expected form"));
                throw APIManagerError(APIManagerError::Case::invalidResponseJSON);
            }
            response.data = std::move(decoded);
        }
        co_return response;
    }
}

} // namespace velm
