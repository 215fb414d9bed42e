/*
 * Asks an Ollama server for its model list over Qt's network stack and turns the JSON reply into
 * language model ids. The fetch is a coroutine that suspends while the request runs; a missing
 * answer and unreadable JSON are each logged and end in an empty list.
 */
#include "catalog/OllamaModelList.h"

#include "util/Logger.h"

#include <QCoroNetworkReply>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <memory>

namespace velm {
namespace {

constexpr int kOllamaTimeoutMs = 60000;

// deleteLater leaves the deletion to the event loop, since the coroutine may be resumed from one
// of the reply's own signals.
struct OllamaReplyDeleter {
    void operator()(QObject* object) const { object->deleteLater(); }
};

} // namespace

QCoro::Task<QList<ModelID>> fetchOllamaModelIDs(QNetworkAccessManager& network, QUrl tagsURL)
{
    QNetworkRequest request(tagsURL);
    request.setTransferTimeout(kOllamaTimeoutMs);
    std::unique_ptr<QNetworkReply, OllamaReplyDeleter> reply(network.get(request));
    co_await reply.get();

    // Any HTTP status counts as an answer, so a 404 goes on to the JSON step; no status means that
    // no response arrived.
    const bool answered = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    if (!answered) {
        logErrorMessage(QStringLiteral("Request failed ") + reply->errorString());
        co_return QList<ModelID>();
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(reply->readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        logErrorMessage(QStringLiteral("Error parsing JSON: ") + parseError.errorString());
        co_return QList<ModelID>();
    }
    QList<ModelID> ids;
    // A missing or mistyped "models" member reads as an empty array, so the loop does not run.
    for (const QJsonValue& entry : document.object().value(QLatin1StringView("models")).toArray()) {
        const QJsonValue name = entry.toObject().value(QLatin1StringView("name"));
        const QString text = name.isString() ? name.toString() : QString();
        ids.append({text, text, ModelType::language});
    }
    co_return ids;
}

} // namespace velm
