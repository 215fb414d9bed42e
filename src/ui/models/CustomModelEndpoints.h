#pragma once

#include "catalog/IntelligenceProvider.h"
#include "catalog/ModelTypes.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QUrl>

#include <chrono>
#include <memory>
#include <utility>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

namespace velm {

class UserDefaults;

/// The requests of a connection test in flight, so that a form the user
/// leaves can stop them. Aborted requests answer as failed.
class ConnectionTestCancellation {
public:
    void track(QNetworkReply* reply);
    void abort();
    bool isAborted() const { return m_aborted; }

private:
    QList<QPointer<QNetworkReply>> m_replies;
    bool m_aborted = false;
};

/// Where the custom model form sends its connection tests and the local
/// model server listing, and the requests themselves. The vendors' API
/// bases and the local server's base are settings ("customModelOpenAIBase",
/// "customModelAnthropicBase", "customModelGroqBase",
/// "customModelLocalServerBase") whose defaults are the public hosts and this
/// machine's port 11434. Redirects are never followed, so a key only ever
/// reaches the host that was asked. Main thread only.
class CustomModelEndpoints {
public:
    struct Bases {
        QUrl openAI = QUrl(QStringLiteral("https://api.openai.com"));
        QUrl anthropic = QUrl(QStringLiteral("https://api.anthropic.com"));
        QUrl groq = QUrl(QStringLiteral("https://api.groq.com"));
        QUrl localServer = QUrl(QStringLiteral("http://localhost:11434"));
    };
    using Headers = QList<std::pair<QByteArray, QByteArray>>;

    static constexpr std::chrono::milliseconds kTransferTimeout{60000};
    /// The most of a listing's body that is read; a longer body lists nothing.
    static constexpr qint64 kMaxListingBytes = 1024 * 1024;

    CustomModelEndpoints(QNetworkAccessManager& network, Bases bases,
                         std::chrono::milliseconds timeout = kTransferTimeout);

    /// The bases from the settings, each falling back to its default when
    /// absent or not an absolute http(s) URL.
    static Bases basesFrom(const UserDefaults& defaults);

    const Bases& bases() const { return m_bases; }

    /// The five providers the form offers, in order: OpenAI, Anthropic, Groq,
    /// the local model server, Custom.
    QList<IntelligenceProvider> providers() const;

    /// True when the provider's endpoint answered as a working endpoint;
    /// every failure is false.
    QCoro::Task<bool> testConnection(IntelligenceProvider provider, QString apiKey, QString customURL,
                                     std::shared_ptr<ConnectionTestCancellation> cancellation = nullptr);
    /// The models the local server lists (id and name its "name"), in its
    /// order; empty when it cannot be read.
    QCoro::Task<QList<ModelID>> fetchLocalServerModels();

    /// GET: true for 200 or 404 (a server without a list still answers).
    QCoro::Task<bool> checkGet(QUrl url, Headers headers,
                               std::shared_ptr<ConnectionTestCancellation> cancellation = nullptr);
    /// POST: true only for 200.
    QCoro::Task<bool> checkPost(QUrl url, Headers headers, QByteArray body,
                                std::shared_ptr<ConnectionTestCancellation> cancellation = nullptr);

    /// The model-list URL probed for a custom address: its chat-completions
    /// form with "/chat/completions" turned into "/models"; invalid when the
    /// address has no host or uses another scheme than http(s).
    static QUrl customModelListURL(const QString& customURL);
    /// "https://" before a non-empty address that names neither http nor https
    /// (compared without regard to case).
    static QString urlWithScheme(const QString& text);

private:
    QNetworkRequest request(const QUrl& url, const Headers& headers) const;

    QNetworkAccessManager& m_network;
    Bases m_bases;
    std::chrono::milliseconds m_timeout;
};

} // namespace velm
