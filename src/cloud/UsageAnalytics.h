#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QString>

#include <functional>

class QDateTime;

namespace velm {

class APIManager;
class HttpClient;
class Vault;

/// Product usage events, one request per event, sent in the background
/// without waiting for an answer. Nothing is sent while the account belongs
/// to an organisation, nor when the secure store cannot say whether it does.
/// Failures are silent: no log line, retry or record. Main thread only.
class UsageAnalytics {
public:
    static constexpr double kTimeoutSeconds = 10;

    UsageAnalytics(APIManager& api, HttpClient& http, Vault& vault);

    /// Returns at once; the event goes out on its own.
    void track(const QString& event, const QJsonObject& properties = {});
    /// The request body of one event at `now`.
    static QByteArray eventBody(const QString& event, const QJsonObject& properties, const QDateTime& now);

private:
    QCoro::Task<void> trackAndSend(QString event, QJsonObject properties);

    APIManager& m_api;
    HttpClient& m_http;
    Vault& m_vault;
};

} // namespace velm
