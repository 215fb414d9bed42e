#include "ui/models/CustomModelEndpoints.h"

#include "catalog/ModelConfiguration.h"
#include "util/Logger.h"
#include "util/UserDefaults.h"

#include <QCoroNetworkReply>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace velm {

namespace {

struct ReplyDeleter {
    void operator()(QNetworkReply* reply) const
    {
        if (reply)
            reply->deleteLater();
    }
};
using ReplyPointer = std::unique_ptr<QNetworkReply, ReplyDeleter>;

bool isWebURL(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == u"http" || scheme == u"https");
}

QUrl baseFrom(const UserDefaults& defaults, const char* key, const QUrl& fallback)
{
    const QUrl stored(defaults.value(QString::fromLatin1(key)).toString());
    return isWebURL(stored) ? stored : fallback;
}

QUrl withPath(const QUrl& base, const QString& path)
{
    QUrl url = base;
    url.setPath(path);
    return url;
}

QByteArray bearer(const QString& key)
{
    return QByteArrayLiteral("Bearer ") + key.toUtf8();
}

/// The status of an answered request; none for a transport failure.
std::optional<int> statusOf(QNetworkReply& reply)
{
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        return std::nullopt;
    return status.toInt();
}

} // namespace

void ConnectionTestCancellation::track(QNetworkReply* reply)
{
    m_replies.append(reply);
    if (m_aborted)
        reply->abort();
}

void ConnectionTestCancellation::abort()
{
    m_aborted = true;
    for (const QPointer<QNetworkReply>& reply : std::as_const(m_replies)) {
        if (reply)
            reply->abort();
    }
}

CustomModelEndpoints::CustomModelEndpoints(QNetworkAccessManager& network, Bases bases,
                                           std::chrono::milliseconds timeout)
    : m_network(network), m_bases(std::move(bases)), m_timeout(timeout)
{
}

CustomModelEndpoints::Bases CustomModelEndpoints::basesFrom(const UserDefaults& defaults)
{
    const Bases fallback;
    return {baseFrom(defaults, "customModelOpenAIBase", fallback.openAI),
            baseFrom(defaults, "customModelAnthropicBase", fallback.anthropic),
            baseFrom(defaults, "customModelGroqBase", fallback.groq),
            baseFrom(defaults, "customModelLocalServerBase", fallback.localServer)};
}

QList<IntelligenceProvider> CustomModelEndpoints::providers() const
{
    return {IntelligenceProvider::openai(), IntelligenceProvider::anthropic(), IntelligenceProvider::groq(),
            IntelligenceProvider::ollama(), IntelligenceProvider::custom()};
}

QNetworkRequest CustomModelEndpoints::request(const QUrl& url, const Headers& headers) const
{
    QNetworkRequest request(url);
    request.setTransferTimeout(int(m_timeout.count()));
    // A redirect to another host would carry the key there: a redirect is
    // an answer of its own, and not a passing one.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    for (const auto& [name, value] : headers)
        request.setRawHeader(name, value);
    return request;
}

QString CustomModelEndpoints::urlWithScheme(const QString& text)
{
    if (text.isEmpty())
        return text;
    const QString lowered = text.toLower();
    if (lowered.startsWith(u"http://") || lowered.startsWith(u"https://"))
        return text;
    return QStringLiteral("https://") + text;
}

QUrl CustomModelEndpoints::customModelListURL(const QString& customURL)
{
    if (customURL.isEmpty())
        return {};
    QUrl chat;
    try {
        chat = normalizedChatCompletionsURL(customURL);
    } catch (const std::exception&) {
        return {};
    }
    if (!isWebURL(chat))
        return {};
    chat.setPath(chat.path().replace(QStringLiteral("/chat/completions"), QStringLiteral("/models")));
    return chat.isValid() ? chat : QUrl();
}

QCoro::Task<bool> CustomModelEndpoints::checkGet(QUrl url, Headers headers,
                                                 std::shared_ptr<ConnectionTestCancellation> cancellation)
{
    if (!isWebURL(url)) {
        logErrorMessage("Invalid URL: " + url.toString(QUrl::RemoveUserInfo));
        co_return false;
    }
    ReplyPointer reply(m_network.get(request(url, headers)));
    if (cancellation)
        cancellation->track(reply.get());
    QNetworkReply* pending = reply.get();
    co_await pending;
    const std::optional<int> status = statusOf(*reply);
    if (!status) {
        logErrorMessage("Request failed " + reply->errorString());
        co_return false;
    }
    // The body is not logged: servers echo parts of a rejected key in it.
    if (*status != 200)
        logErrorMessage(QStringLiteral("Response status: %1").arg(*status));
    co_return *status == 200 || *status == 404;
}

QCoro::Task<bool> CustomModelEndpoints::checkPost(QUrl url, Headers headers, QByteArray body,
                                                  std::shared_ptr<ConnectionTestCancellation> cancellation)
{
    if (!isWebURL(url))
        co_return false;
    ReplyPointer reply(m_network.post(request(url, headers), body));
    if (cancellation)
        cancellation->track(reply.get());
    QNetworkReply* pending = reply.get();
    co_await pending;
    const std::optional<int> status = statusOf(*reply);
    if (!status) {
        logDebug("Request failed " + reply->errorString());
        co_return false;
    }
    co_return *status == 200;
}

QCoro::Task<bool> CustomModelEndpoints::testConnection(IntelligenceProvider provider, QString apiKey, QString customURL,
                                                       std::shared_ptr<ConnectionTestCancellation> cancellation)
{
    if (provider == IntelligenceProvider::openai()) {
        auto probe = checkGet(withPath(m_bases.openAI, QStringLiteral("/v1/models")),
                              {{"Authorization", bearer(apiKey)}}, cancellation);
        const bool passed = co_await probe;
        co_return passed;
    }
    if (provider == IntelligenceProvider::groq()) {
        auto probe = checkGet(withPath(m_bases.groq, QStringLiteral("/openai/v1/models")),
                              {{"Authorization", bearer(apiKey)}}, cancellation);
        const bool passed = co_await probe;
        co_return passed;
    }
    if (provider == IntelligenceProvider::ollama()) {
        auto probe = checkGet(withPath(m_bases.localServer, QStringLiteral("/api/tags")), {}, cancellation);
        const bool passed = co_await probe;
        co_return passed;
    }
    if (provider == IntelligenceProvider::anthropic()) {
        const QJsonObject message{{QStringLiteral("role"), QStringLiteral("user")},
                                  {QStringLiteral("content"), QStringLiteral("Test")}};
        const QJsonObject body{{QStringLiteral("model"), QStringLiteral("claude-haiku-4-5-20251001")},
                               {QStringLiteral("max_tokens"), 1},
                               {QStringLiteral("messages"), QJsonArray{message}}};
        auto probe = checkPost(
            withPath(m_bases.anthropic, QStringLiteral("/v1/messages")),
            {{"x-api-key", apiKey.toUtf8()}, {"content-type", "application/json"}, {"anthropic-version", "2023-06-01"}},
            QJsonDocument(body).toJson(QJsonDocument::Compact), cancellation);
        const bool passed = co_await probe;
        co_return passed;
    }
    if (provider == IntelligenceProvider::custom()) {
        const QUrl list = customModelListURL(customURL);
        if (!list.isValid() || list.isEmpty())
            co_return false;
        Headers headers;
        if (!apiKey.isEmpty())
            headers.append({"Authorization", bearer(apiKey)});
        auto probe = checkGet(list, headers, cancellation);
        const bool passed = co_await probe;
        co_return passed;
    }
    co_return false;
}

QCoro::Task<QList<ModelID>> CustomModelEndpoints::fetchLocalServerModels()
{
    ReplyPointer reply(m_network.get(request(withPath(m_bases.localServer, QStringLiteral("/api/tags")), {})));
    QNetworkReply* pending = reply.get();
    auto oversized = std::make_shared<bool>(false);
    QObject::connect(pending, &QNetworkReply::downloadProgress, pending, [pending, oversized](qint64 received, qint64) {
        if (received > kMaxListingBytes && !*oversized) {
            *oversized = true;
            pending->abort();
        }
    });
    co_await pending;
    if (*oversized) {
        logErrorMessage("Local model listing larger than " + QString::number(kMaxListingBytes) + " bytes");
        co_return QList<ModelID>();
    }
    if (!statusOf(*reply)) {
        logErrorMessage("Request failed " + reply->errorString());
        co_return QList<ModelID>();
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(reply->read(kMaxListingBytes), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        logErrorMessage("Error parsing JSON: " + parseError.errorString());
        co_return QList<ModelID>();
    }
    QList<ModelID> ids;
    for (const QJsonValue& entry : document.object().value(QLatin1StringView("models")).toArray()) {
        const QJsonValue name = entry.toObject().value(QLatin1StringView("name"));
        QString text;
        if (name.isString())
            text = name.toString();
        else if (name.isDouble())
            text = QString::number(name.toDouble());
        else if (name.isBool())
            text = name.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        ids.append({text, text, ModelType::language});
    }
    co_return ids;
}

} // namespace velm
