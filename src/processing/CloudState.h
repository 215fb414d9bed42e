#pragma once

#include "catalog/Model.h"
#include "processing/CloudChatServices.h"
#include "util/http/NetworkAccess.h"

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QUuid>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>

namespace velm {

class StreamingHttpExchange;

/// The client of cloud chat language models: one streamed POST per call to
/// the model's provider, the product's API host, or the regional inference
/// service for the product's own model. Every callback is posted to the main
/// thread; each call ends with exactly one of onComplete and onError, after
/// its onDelta calls. An answer without text, or with a status outside 2xx,
/// is a failure, so the caller keeps the raw transcript. Prompts, answers and
/// URL queries are never logged.
class CloudState : public QObject {
    Q_OBJECT
public:
    using DeltaHandler = std::function<void(const QString& textSoFar, const QString& piece)>;
    using CompleteHandler = std::function<void(const QString& fullText)>;
    using ErrorHandler = std::function<void(const QString& message)>;

    struct Dependencies {
        ActiveModeSource& modes;
        /// Null: product-served models get no signed or standard headers.
        ProductRequestHeaders* productHeaders = nullptr;
        /// Null: the product's own cloud model fails as unavailable.
        K4LanguageCompletion* k4 = nullptr;
    };

    /// Per-call controls the caller may set.
    struct CallOptions {
        /// Fails the call when this long passes without a streamed piece of
        /// text, counted from the call; none: wait as long as the server does.
        std::optional<double> stallLimitSeconds;
        /// Ends the call with a failure.
        std::stop_token stop;
    };

    /// An assembled request: where, how and in which dialect.
    struct ChatRequest {
        QUrl endpoint;
        HttpHeaders headers;
        QJsonObject body;
        QString format;
    };

    explicit CloudState(Dependencies dependencies, QObject* parent = nullptr);
    ~CloudState() override;

    /// Streams a completion of `prompt` from `model` (or the active mode's
    /// language model). Returns at once. Any thread.
    void streamCompletion(QString prompt, std::optional<Model> model, std::optional<QString> system,
                          DeltaHandler onDelta, CompleteHandler onComplete, ErrorHandler onError,
                          CallOptions options = {});

    /// The endpoint of a model, or none. Main thread only.
    static std::optional<QUrl> resolveEndpoint(const Model& model);
    QJsonObject openAIChatBody(const Model& model, const QString& prompt, const std::optional<QString>& system);
    QJsonObject anthropicChatBody(const Model& model, const QString& prompt, const std::optional<QString>& system);
    /// "none" for gpt-5.5, "minimal" for gpt-5, gpt-5-mini and gpt-5-nano.
    static std::optional<QString> reasoningEffort(const QString& modelName);
    HttpHeaders requestHeaders(const Model& model, const QUrl& endpoint);
    /// Everything of one call but the sending; none without an endpoint.
    std::optional<ChatRequest> chatRequest(const Model& model, const QString& prompt,
                                           const std::optional<QString>& system);

    /// Requests whose stream has not ended. Any thread.
    int inFlightCount() const;

    /// Replaces the clock of the stall watchdog and how often it looks (tests).
    void setWatchdogClock(std::function<qint64()> nowMs, int intervalMs);

private:
    struct Call;
    void startCall(QString prompt, std::optional<Model> model, std::optional<QString> system, DeltaHandler onDelta,
                   CompleteHandler onComplete, ErrorHandler onError, CallOptions options);
    void runK4(QString prompt, std::optional<QString> system, CompleteHandler onComplete, ErrorHandler onError);
    void openStream(const ChatRequest& request, std::shared_ptr<Call> call);
    void post(std::function<void()> work);

    ActiveModeSource& m_modes;
    ProductRequestHeaders* m_productHeaders;
    K4LanguageCompletion* m_k4;
    OnDemandNetworkAccessManager m_network; ///< made at the first streamed call
    std::function<qint64()> m_nowMs;
    int m_watchdogIntervalMs = 1000;

    mutable std::mutex m_requestsLock;
    QHash<QUuid, std::shared_ptr<Call>> m_inFlightRequests;
};

} // namespace velm
