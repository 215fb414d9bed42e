// The product's remote list of cloud language models: fetched once per
// launch, the last good response cached in the user defaults with its API
// keys kept in the secure store.
#include "catalog/ModelManager.h"
#include "platform/SecureStore.h"
#include "util/Logger.h"
#include "util/UserDefaults.h"

#include <QCoroNetworkReply>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QStringDecoder>

#include <memory>

namespace velm {
namespace {

// Qt applies this to a transfer that has stalled, so a slow reply that keeps moving may take
// longer than 30 seconds.
constexpr int kRequestTimeoutMs = 30000;

// Lets unique_ptr own a reply without deleting it on the spot, which would be unsafe while the
// reply is still emitting the signal that resumed the coroutine.
struct DeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
};

// Joins as text so the last path segment of the base survives: a base ending in "/api" becomes
// "/api/" plus the list path. Resolving a relative URL would replace "api".
QUrl listURL(const QUrl& base)
{
    QString text = base.toString();
    if (!text.endsWith(QLatin1Char('/')))
        text += QLatin1Char('/');
    return QUrl(text + QLatin1StringView(ModelManager::kRemoteCloudLanguageModelsPath));
}

// An empty array passes and {"models":{}} does not. Unparsable text yields an empty object and
// fails too.
bool hasModelsArray(const QByteArray& body)
{
    return QJsonDocument::fromJson(body).object().value(QLatin1StringView("models")).isArray();
}

} // namespace

// Rebuilds the list from the two places cacheRemoteCloudResponse writes, matching keys to models
// by id. A model without a stored string key stays in the list.
QCoro::Task<QList<Model>> ModelManager::loadCachedRemoteCloudLanguageModels()
{
    const QString text = m_defaults->stringValue(QLatin1StringView(kRemoteCloudLanguageModelsKey));
    if (text.isEmpty())
        co_return QList<Model>();
    QList<Model> models = remoteCloudModelsFromBody(text.toUtf8());
    if (models.isEmpty())
        co_return models;
    // No member is used after the await, so the rest can run even if the manager is gone by then.
    SecureStore* store = m_secureStore;
    const SecureStoreRead keys = co_await store->read(QString::fromLatin1(kRemoteCloudAPIKeysItem));
    if (keys.found()) {
        const QJsonObject byID = QJsonDocument::fromJson(keys.secret.toUtf8()).object();
        for (Model& model : models) {
            const QJsonValue key = byID.value(model.id);
            if (key.isString())
                model.APIKey = key.toString();
        }
    }
    co_return models;
}

// Splits a response into a list without keys for the defaults and an id-to-key object for the
// secure store. Members are read only before the first await.
QCoro::Task<> ModelManager::cacheRemoteCloudResponse(QByteArray body)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(body);
    // A body that is not valid UTF-8 is not cached, and the earlier cache stays as it was.
    if (decoder.hasError())
        co_return;

    // API keys never go to the defaults file, which is plain text.
    QJsonObject keys;
    QJsonDocument document = QJsonDocument::fromJson(body);
    QJsonObject root = document.object();
    const QJsonValue models = root.value(QLatin1StringView("models"));
    if (models.isArray()) {
        QJsonArray entries = models.toArray();
        bool changed = false;
        for (qsizetype i = 0; i < entries.size(); ++i) {
            QJsonObject entry = entries.at(i).toObject();
            if (!entry.contains(QLatin1StringView("APIKey")))
                continue;
            const QJsonValue id = entry.value(QLatin1StringView("id"));
            const QJsonValue key = entry.value(QLatin1StringView("APIKey"));
            // An entry {"id":"m1","APIKey":"k"} adds "m1":"k" to keys and is stored as
            // {"id":"m1"}. If either value is not a string the key is not kept, but it is still
            // removed from the entry.
            if (id.isString() && key.isString())
                keys.insert(id.toString(), key);
            entry.remove(QLatin1StringView("APIKey"));
            entries.replace(i, entry);
            changed = true;
        }
        // The JSON is written anew only if a key was removed; otherwise the text is stored as
        // received.
        if (changed) {
            root.insert(QLatin1StringView("models"), entries);
            text = QString::fromUtf8(QJsonDocument(root).toJson(QJsonDocument::Compact));
        }
    }
    m_defaults->setValue(QLatin1StringView(kRemoteCloudLanguageModelsKey), text);

    SecureStore* store = m_secureStore;
    const QString item = QString::fromLatin1(kRemoteCloudAPIKeysItem);
    // A list without keys also clears the stored ones, which could otherwise attach to models that
    // reuse an id.
    if (keys.isEmpty()) {
        co_await store->remove(item);
        co_return;
    }
    if (!co_await store->write(item, QString::fromUtf8(QJsonDocument(keys).toJson(QJsonDocument::Compact)))) {
        logErrorMessage("Could not keep the API keys of the remote cloud language models in the secure store");
        // Keys of an older list must not attach to the new one.
        co_await store->remove(item);
    }
}

// Publishes the cached list first, then replaces it if the request succeeds; on failure the cached
// list stays. The manager may be destroyed during any await, so self is tested after each one
// before a member is used.
QCoro::Task<> ModelManager::fetchRemoteCloudLanguageModels()
{
    QPointer<ModelManager> self(this);
    const QList<Model> cached = co_await loadCachedRemoteCloudLanguageModels();
    if (!self)
        co_return;
    if (!cached.isEmpty()) {
        setRemoteCloudLanguageModels(cached);
        logMessage(QStringLiteral("Loaded %1 cached remote cloud language models").arg(cached.size()));
    }

    QNetworkRequest request(listURL(m_productAPIBaseURL));
    if (m_signedHeaders) {
        for (const auto& [name, value] : m_signedHeaders())
            request.setRawHeader(name, value);
    }
    request.setTransferTimeout(kRequestTimeoutMs);
    std::unique_ptr<QNetworkReply, DeleteLater> reply(m_network->get(request));
    co_await reply.get();
    if (!self)
        co_return;

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const bool answered = status.isValid();
    // No status means no HTTP answer arrived. An error alongside a 2xx status means the transfer
    // failed after the headers, so the body cannot be relied on. A 404 goes to the next check.
    if (!answered || (reply->error() != QNetworkReply::NoError && status.toInt() >= 200 && status.toInt() <= 299)) {
        logErrorMessage(QStringLiteral("Error fetching remote cloud language models: ") + reply->errorString()
                        + QStringLiteral(", using cached data"));
        co_return;
    }
    if (status.toInt() < 200 || status.toInt() > 299) {
        logErrorMessage("Failed to fetch remote cloud language models, using cached data");
        co_return;
    }
    const QByteArray body = reply->readAll();
    // Checked before caching, so a malformed answer cannot replace the last good one.
    if (!hasModelsArray(body)) {
        logErrorMessage("Invalid response format for remote cloud language models");
        co_return;
    }
    // Parsed from the body as received, before the caching step takes the keys out of its own
    // copy.
    const QList<Model> models = remoteCloudModelsFromBody(body);
    co_await cacheRemoteCloudResponse(body);
    if (!self)
        co_return;
    setRemoteCloudLanguageModels(models);
    logMessage(QStringLiteral("Fetched %1 remote cloud language models from API").arg(models.size()));
}

} // namespace velm
