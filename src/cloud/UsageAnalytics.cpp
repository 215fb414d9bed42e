#include "cloud/UsageAnalytics.h"

#include "cloud/APIManager.h"
#include "cloud/Vault.h"
#include "util/http/HttpClient.h"
#include "util/http/HttpRequest.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>

namespace velm {

UsageAnalytics::UsageAnalytics(APIManager& api, HttpClient& http, Vault& vault)
    : m_api(api), m_http(http), m_vault(vault)
{
}

void UsageAnalytics::track(const QString& event, const QJsonObject& properties)
{
    trackAndSend(event, properties); // runs on by itself; its outcome is not wanted
}

QByteArray UsageAnalytics::eventBody(const QString& event, const QJsonObject& properties, const QDateTime& now)
{
    const QJsonObject entry{{QStringLiteral("name"), event},
                            {QStringLiteral("ts"), qint64(now.toMSecsSinceEpoch())},
                            {QStringLiteral("props"), properties}};
    return QJsonDocument(QJsonObject{{QStringLiteral("events"), QJsonArray{entry}}}).toJson(QJsonDocument::Compact);
}

QCoro::Task<void> UsageAnalytics::trackAndSend(QString event, QJsonObject properties)
{
    try {
        // An organisation's members are never tracked; an unreadable store
        // counts as "maybe a member".
        if (co_await m_vault.read(Vault::itemName(VaultItemKind::organization)))
            co_return;
        HttpRequest request =
            co_await m_api.makeRequest(APIManager::HTTPMethod::post, QStringLiteral("/v1/events"), false);
        request.body = eventBody(event, properties, QDateTime::currentDateTimeUtc());
        request.setHeader("Content-Type", "application/json");
        request.timeoutSeconds = kTimeoutSeconds;
        co_await m_http.send(std::move(request));
    } catch (...) {
        // Analytics never disturb the user: every failure is dropped.
    }
}

} // namespace velm
