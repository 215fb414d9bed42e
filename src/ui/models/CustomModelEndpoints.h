#pragma once

#include "catalog/IntelligenceProvider.h"
#include "catalog/ModelTypes.h"
#include "util/http/NetworkAccess.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QUrl>

#include <chrono>
#include <memory>
#include <utility>

class QNetworkReply;
class QNetworkRequest;

namespace velm {

class UserDefaults;

/// How a connection test ended: passed, or what failed, in words for the
/// user (the status with the server's own message, a refused connection,
/// no answer in time, a TLS failure, an address that cannot be used).
struct ConnectionTestResult {
    bool passed = false;
    QString failure; ///< Empty when passed.
    int status = 0;  ///< The HTTP status when the server answered; 0 otherwise.

    static ConnectionTestResult pass(int status = 200) { return {true, {}, status}; }
    static ConnectionTestResult fail(QString why, int status = 0) { return {false, std::move(why), status}; }
};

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
/// machine's port 11434. Only redirects to the same scheme, host and port
/// are followed, so a key only ever reaches the host that was asked. A probe
/// reads at most `kMaxProbeBytes` of an answer and decides on them, so an
/// endless or huge body costs neither memory nor time. Main thread only.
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
    /// The most of a probe's answer that is read: enough for a status
    /// message, never a whole body.
    static constexpr qint64 kMaxProbeBytes = 8 * 1024;

    CustomModelEndpoints(NetworkAccess network, Bases bases,
                         std::chrono::milliseconds timeout = kTransferTimeout);

    /// The bases from the settings, each falling back to its default when
    /// absent or not an absolute http(s) URL.
    static Bases basesFrom(const UserDefaults& defaults);

    const Bases& bases() const { return m_bases; }

    /// The five providers the form offers, in order: OpenAI, Anthropic, Groq,
    /// the local model server, Custom.
    QList<IntelligenceProvider> providers() const;

    /// Tests the endpoint the model will use: a speech model (`model.type`
    /// voice) posts a short silent WAV to the transcription path, a language
    /// model reads the model list (a custom server without one is asked for
    /// a one-token chat instead). Passes only for a 200 answer in JSON.
    QCoro::Task<ConnectionTestResult> testConnection(IntelligenceProvider provider, QString apiKey,
                                                     QString customURL, ModelID model = {},
                                                     std::shared_ptr<ConnectionTestCancellation> cancellation = nullptr);
    /// The models the local server lists (id and name its "name"), in its
    /// order; empty when it cannot be read.
    QCoro::Task<QList<ModelID>> fetchLocalServerModels();

    /// GET: passes for a 200 answer whose body is JSON; every other status
    /// (404 included) fails with the status and the server's message.
    QCoro::Task<ConnectionTestResult> checkGet(QUrl url, Headers headers,
                                               std::shared_ptr<ConnectionTestCancellation> cancellation = nullptr);
    /// POST: as `checkGet`.
    QCoro::Task<ConnectionTestResult> checkPost(QUrl url, Headers headers, QByteArray body,
                                                std::shared_ptr<ConnectionTestCancellation> cancellation = nullptr);

    /// Why a typed custom address cannot be used as it stands (a user name
    /// or password in it); empty when it can.
    static QString addressProblem(const QString& customURL);
    /// The transcription URL of a custom address: its chat-completions form
    /// with "/chat/completions" turned into "/audio/transcriptions".
    static QUrl customTranscriptionURL(const QString& customURL);
    /// A silent mono 16 kHz WAV of a quarter second, the speech probe's audio.
    static QByteArray silentWav();

    /// The model-list URL probed for a custom address: its chat-completions
    /// form with "/chat/completions" turned into "/models"; invalid when the
    /// address has no host or uses another scheme than http(s).
    static QUrl customModelListURL(const QString& customURL);
    /// "https://" before a non-empty address that names neither http nor https
    /// (compared without regard to case).
    static QString urlWithScheme(const QString& text);

private:
    QNetworkRequest request(const QUrl& url, const Headers& headers) const;
    QCoro::Task<ConnectionTestResult> probe(QNetworkReply* reply, QUrl url,
                                            std::shared_ptr<ConnectionTestCancellation> cancellation);
    QCoro::Task<ConnectionTestResult> checkTranscription(QUrl url, QString apiKey, QString modelID,
                                                         std::shared_ptr<ConnectionTestCancellation> cancellation);

    NetworkAccess m_network;
    Bases m_bases;
    std::chrono::milliseconds m_timeout;
};

} // namespace velm
