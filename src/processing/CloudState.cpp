/*
 * Runs chat completions against cloud, local or custom model servers and reports them through
 * delta, completion and error handlers. A request is moved to the object's thread, gets a model,
 * and is turned into an endpoint, a JSON body and headers. The reply then flows from the HTTP
 * exchange through a text decoder into a parser, whose results are queued to the handlers. The
 * model with the id kl-4 takes a separate path that awaits one whole answer. A stream's state sits
 * in a shared Call that the in-flight map owns, while the callbacks hold weak pointers to it.
 */
#include "processing/CloudState.h"

#include "catalog/CatalogHosts.h"
#include "processing/CloudStreamParser.h"
#include "processing/StreamingHttpExchange.h"
#include "util/CrashReporter.h"
#include "util/CriticalAlert.h"
#include "util/Error.h"
#include "util/Logger.h"
#include "util/MainThread.h"
#include "util/http/HttpClient.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QStringDecoder>
#include <QTimer>

namespace velm {
namespace {

const QString kDefaultPath = QStringLiteral("/v1/chat/completions");

bool isProduct(const IntelligenceProvider& provider)
{
    return provider == IntelligenceProvider::velmorandine();
}

QJsonObject message(const QString& role, const QString& content)
{
    return QJsonObject{{QStringLiteral("role"), role}, {QStringLiteral("content"), content}};
}

// HTTP header names are case-insensitive, so "content-type" counts as "Content-Type" here.
bool hasHeader(const HttpHeaders& headers, const QByteArray& name)
{
    for (const auto& header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Counts from the first call, using an elapsed timer instead of the wall clock. A single reading
// means nothing; the watchdog uses the difference between two.
qint64 steadyNowMs()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return clock.elapsed();
}

} // namespace

// The state of one stream. Members are destroyed in reverse order, so the stop callback and
// watchdog go first, then the exchange, and last the parser that the exchange feeds. Keep that
// order when adding members.
struct CloudState::Call : std::enable_shared_from_this<CloudState::Call> {
    QUuid id = QUuid::createUuid();
    std::unique_ptr<CloudStreamParser> parser;
    std::unique_ptr<StreamingHttpExchange> exchange;
    // Stays null when the call has no stall limit.
    std::unique_ptr<QTimer> watchdog;
    std::optional<std::stop_callback<std::function<void()>>> onStop;
    // Keeps its state between blocks, so a UTF-8 character split over two network reads is still
    // decoded as one character.
    QStringDecoder decoder{QStringDecoder::Utf8};
    // A reading of m_nowMs, comparable only with other readings of the same clock.
    qint64 lastTextMs = 0;
    double stallLimitSeconds = 0;
    DeltaHandler onDelta;
    CompleteHandler onComplete;
    ErrorHandler onError;
};

CloudState::CloudState(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_modes(dependencies.modes), m_productHeaders(dependencies.productHeaders),
      m_k4(dependencies.k4), m_nowMs(steadyNowMs)
{
}

CloudState::~CloudState()
{
    // Dropping the map's references lets the weak pointers in the callbacks expire, unless a
    // queued event still holds the call.
    std::lock_guard lock(m_requestsLock);
    m_inFlightRequests.clear();
}

void CloudState::setWatchdogClock(std::function<qint64()> nowMs, int intervalMs)
{
    // An empty function restores the default clock. Set this before a stream with a stall limit
    // opens: running streams read the new clock at once but keep a lastTextMs taken from the old
    // one.
    m_nowMs = nowMs ? std::move(nowMs) : steadyNowMs;
    // At least 1 ms, since a QTimer with interval 0 fires on each pass of the event loop.
    m_watchdogIntervalMs = std::max(1, intervalMs);
}

int CloudState::inFlightCount() const
{
    // Counts streams only; kl-4 calls are never entered in the map.
    std::lock_guard lock(m_requestsLock);
    return int(m_inFlightRequests.size());
}

// Queues even when called on the object's own thread, so handlers never run inside the call that
// caused them, and they keep their order. Qt discards events still queued when the object is
// destroyed, so after that no handler is called.
void CloudState::post(std::function<void()> work)
{
    QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
}

void CloudState::streamCompletion(QString prompt, std::optional<Model> model, std::optional<QString> system,
                                  DeltaHandler onDelta, CompleteHandler onComplete, ErrorHandler onError,
                                  CallOptions options)
{
    if (QThread::currentThread() != thread()) {
        // Captures copies, because the caller's arguments are gone by the time the event runs.
        post([=, this] { startCall(prompt, model, system, onDelta, onComplete, onError, options); });
        return;
    }
    startCall(std::move(prompt), std::move(model), std::move(system), std::move(onDelta), std::move(onComplete),
              std::move(onError), std::move(options));
}

void CloudState::startCall(QString prompt, std::optional<Model> model, std::optional<QString> system,
                           DeltaHandler onDelta, CompleteHandler onComplete, ErrorHandler onError, CallOptions options)
{
    // An explicit model wins; the active mode is asked only when none is given.
    if (!model)
        model = m_modes.activeLanguageModel();
    if (!model) {
        crashReporter().captureError(
            DomainError(QStringLiteral("CloudState"), 0, QStringLiteral("No active mode language model")));
        post([onError] {
            if (onError)
                onError(QStringLiteral("Error: No active mode language model"));
        });
        return;
    }
    // Checked before an endpoint is resolved, as this model needs none. Its answer arrives whole
    // through onComplete, so there are no deltas, and the stop token and stall limit apply to
    // streamed calls only.
    if (model->id == QLatin1String("kl-4")) {
        runK4(std::move(prompt), std::move(system), std::move(onComplete), std::move(onError));
        return;
    }
    // Empty only when the model yields no usable address. The user gets an alert and the caller
    // gets onError.
    const auto request = chatRequest(*model, prompt, system);
    if (!request) {
        logErrorMessage(QStringLiteral("Invalid endpoint for model ") + model->name + QStringLiteral(", hostURL: ") +
                        model->hostURL.value_or(QStringLiteral("nil")));
        showCriticalAlert(
            QCoreApplication::translate("recovery.cloudLLM", "Invalid model endpoint",
                                        "Shown when a custom model has no valid server address"),
            QCoreApplication::translate("recovery.cloudLLM",
                                        "The server address for %1 is missing or invalid. Check the model's URL in "
                                        "settings.",
                                        "The interpolation is the model name")
                .arg(model->name));
        const QString message = QStringLiteral("Invalid endpoint for model ") + model->name;
        post([onError, message] {
            if (onError)
                onError(message);
        });
        return;
    }
    auto call = std::make_shared<Call>();
    call->onDelta = std::move(onDelta);
    call->onComplete = std::move(onComplete);
    call->onError = std::move(onError);
    // A missing, zero or negative limit leaves the watchdog off; -5 becomes 0.
    if (options.stallLimitSeconds)
        call->stallLimitSeconds = std::max(0.0, *options.stallLimitSeconds);
    openStream(*request, call);
    if (options.stop.stop_possible()) {
        QPointer<CloudState> self(this);
        std::weak_ptr<Call> weak = call;
        // Registered after openStream, because a stop that was already requested runs this
        // callback right here and the exchange must exist by then. Otherwise it runs on whichever
        // thread requests the stop, so it only queues the cancel to this object's thread.
        call->onStop.emplace(options.stop, std::function<void()>([self, weak] {
                                 if (!self)
                                     return;
                                 QMetaObject::invokeMethod(
                                     self.data(),
                                     [weak] {
                                         if (const auto live = weak.lock(); live && live->exchange)
                                             live->exchange->cancel(QStringLiteral("cancelled"));
                                     },
                                     Qt::QueuedConnection);
                             }));
    }
}

void CloudState::openStream(const ChatRequest& request, std::shared_ptr<Call> call)
{
    // The call owns the parser and the exchange, and these own the handlers. A strong pointer in a
    // handler would close the circle and the call would never be freed.
    std::weak_ptr<Call> weak = call;
    CloudStreamParser::Handlers handlers;
    handlers.delta = [this, weak](const QString& piece) {
        const auto live = weak.lock();
        if (!live)
            return;
        // Taken when text is parsed, not when the handler runs. Only text resets the stall clock;
        // other bytes from the server do not.
        live->lastTextMs = m_nowMs();
        // The queued event holds the call strongly, so the parser outlives its removal from the
        // map. The full text is read when the event runs and may already include pieces later than
        // this one.
        post([live, piece] {
            if (live->onDelta)
                live->onDelta(live->parser->fullText(), piece);
        });
    };
    handlers.success = [this, weak] {
        if (const auto live = weak.lock())
            post([live] {
                if (live->onComplete)
                    live->onComplete(live->parser->fullText());
            });
    };
    handlers.failure = [this, weak](const QString& message) {
        if (const auto live = weak.lock())
            post([live, message] {
                if (live->onError)
                    live->onError(message);
            });
    };
    call->parser = std::make_unique<CloudStreamParser>(request.format, std::move(handlers));

    HttpRequest http;
    http.method = "POST";
    http.url = request.endpoint;
    http.headers = request.headers;
    // Added only if the headers have none, to avoid sending the field twice.
    if (!hasHeader(http.headers, "Content-Type"))
        http.headers.append({QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")});
    http.body = QJsonDocument(request.body).toJson(QJsonDocument::Compact);
    logDebug(QStringLiteral("Making API request to endpoint: ") + loggableURL(request.endpoint));

    StreamingHttpExchange::Callbacks callbacks;
    callbacks.data = [weak](const QByteArray& bytes) {
        if (const auto live = weak.lock())
            live->parser->receive(live->decoder.decode(bytes));
    };
    callbacks.finished = [this, weak](const std::optional<QString>& transportError, std::optional<int> status) {
        const auto live = weak.lock();
        if (!live)
            return;
        {
            // The lock covers just the removal. The local strong pointer keeps the call from being
            // destroyed here, and inFlightCount no longer includes it when the final handler runs.
            std::lock_guard lock(m_requestsLock);
            m_inFlightRequests.remove(live->id);
        }
        if (live->watchdog)
            live->watchdog->stop();
        // Destroying the stop callback waits for one that is running on another thread, which is
        // short because it only queues an event.
        live->onStop.reset();
        live->parser->finish(transportError, status);
        // The call may be the last owner of the exchange that is calling us.
        post([live] {});
    };
    call->exchange = std::make_unique<StreamingHttpExchange>(m_network.get(), http, std::move(callbacks));

    if (call->stallLimitSeconds > 0) {
        // Starts the limit at the opening of the request, so time spent connecting and waiting for
        // the first text counts too.
        call->lastTextMs = m_nowMs();
        call->watchdog = std::make_unique<QTimer>();
        call->watchdog->setInterval(m_watchdogIntervalMs);
        QObject::connect(call->watchdog.get(), &QTimer::timeout, this, [this, weak] {
            const auto live = weak.lock();
            if (!live || !live->exchange)
                return;
            // With a limit of 30 and the last text at 10000 ms, the first tick at 40000 ms or
            // later cancels. The stop can thus come up to about one interval late. Fractions work:
            // 2.5 means 2500 ms.
            if (double(m_nowMs() - live->lastTextMs) >= live->stallLimitSeconds * 1000.0)
                live->exchange->cancel(
                    QStringLiteral("The language model sent no text for %1 seconds.").arg(live->stallLimitSeconds));
        });
        call->watchdog->start();
    }
    std::lock_guard lock(m_requestsLock);
    // From here the map keeps the call alive. The caller's pointer ends with startCall, and
    // without this entry the weak pointers would expire and the reply would be dropped.
    m_inFlightRequests.insert(call->id, call);
}

void CloudState::runK4(QString prompt, std::optional<QString> system, CompleteHandler onComplete, ErrorHandler onError)
{
    QPointer<CloudState> self(this);
    // The coroutine takes parameters instead of captures, because the lambda object dies at the
    // end of this statement while parameters are kept in the coroutine's frame.
    [](QPointer<CloudState> state, K4LanguageCompletion* k4, QString text, std::optional<QString> systemText,
       CompleteHandler complete, ErrorHandler failed) -> QCoro::Task<> {
        QString result;
        QString failure;
        try {
            // Thrown inside the try so that a missing service is reported and passed to onError
            // like a failed request.
            if (!k4)
                throw DomainError(QStringLiteral("CloudState"), 1,
                                  QStringLiteral("The regional inference service is not available"));
            result = co_await k4->languageCompletion(text, systemText, std::nullopt);
            // An empty answer counts as a failure, so on this path onComplete always receives
            // text.
            if (result.isEmpty())
                failure = QStringLiteral("The language model returned no text");
        } catch (const std::exception& error) {
            crashReporter().captureError(error);
            failure = localizedDescriptionOf(error);
        }
        // The object may have been destroyed during the await; then neither handler is called.
        if (!state)
            co_return;
        if (failure.isEmpty())
            state->post([complete, result] {
                if (complete)
                    complete(result);
            });
        else
            state->post([failed, failure] {
                if (failed)
                    failed(failure);
            });
    }(self, m_k4, std::move(prompt), std::move(system), std::move(onComplete), std::move(onError));
}

// Custom models bring a complete address, and their completionPath is ignored. The product, Gemini
// and Grok share the product's API host; others use their provider's host, with plain http for
// Ollama alone. Host and path are joined without a separator, so a completionPath must begin with
// a slash.
std::optional<QUrl> CloudState::resolveEndpoint(const Model& model)
{
    QString text;
    const IntelligenceProvider& provider = model.provider;
    const QString path = model.completionPath.value_or(kDefaultPath);
    if (provider == IntelligenceProvider::custom()) {
        const auto custom = model.customEndpointURLString();
        if (!custom)
            return std::nullopt;
        text = *custom;
    } else if (isProduct(provider) || provider == IntelligenceProvider::gemini() ||
               provider == IntelligenceProvider::grok()) {
        text = QStringLiteral("https://") + catalogHosts().productAPIHost + path;
    } else {
        const QString scheme =
            provider == IntelligenceProvider::ollama() ? QStringLiteral("http") : QStringLiteral("https");
        text = scheme + QStringLiteral("://") + provider.host + path;
    }
    const QUrl url(text, QUrl::StrictMode);
    // An address without a scheme can parse as a valid relative URL with an empty host, so
    // validity alone is not enough.
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    return url;
}

// Matches whole names only. "gpt-5-mini" gives "minimal", but a longer name that starts the same
// way gives nothing and the field is left out of the body.
std::optional<QString> CloudState::reasoningEffort(const QString& modelName)
{
    if (modelName == QLatin1String("gpt-5.5"))
        return QStringLiteral("none");
    if (modelName == QLatin1String("gpt-5") || modelName == QLatin1String("gpt-5-mini") ||
        modelName == QLatin1String("gpt-5-nano"))
        return QStringLiteral("minimal");
    return std::nullopt;
}

QJsonObject CloudState::openAIChatBody(const Model& model, const QString& prompt, const std::optional<QString>& system)
{
    QJsonArray messages;
    // value_or evaluates its argument first, so the active mode is asked for its text even when
    // the caller passes one.
    if (!prompt.isEmpty())
        messages.append(message(QStringLiteral("system"), system.value_or(m_modes.systemInstructionForActiveMode())));
    messages.append(message(QStringLiteral("user"), prompt));
    // The same name goes into the body and decides the reasoning effort, so a modelID takes
    // precedence over the id for both.
    const QString name = model.modelID.value_or(model.id);
    QJsonObject body{
        {QStringLiteral("model"), name}, {QStringLiteral("messages"), messages}, {QStringLiteral("stream"), true}};
    if (const auto effort = reasoningEffort(name))
        body.insert(QStringLiteral("reasoning_effort"), *effort);
    return body;
}

QJsonObject CloudState::anthropicChatBody(const Model& model, const QString& prompt,
                                          const std::optional<QString>& system)
{
    QJsonArray messages;
    if (!(prompt.isEmpty() && m_modes.activeModeType() == ModeType::velm))
        messages.append(message(QStringLiteral("user"), prompt));
    // This format carries the system text as a field of its own instead of a message, and the
    // Anthropic API requires max_tokens.
    return QJsonObject{{QStringLiteral("model"), model.modelID.value_or(model.id)},
                       {QStringLiteral("messages"), messages},
                       {QStringLiteral("stream"), true},
                       {QStringLiteral("system"), system.value_or(m_modes.systemInstructionForActiveMode())},
                       {QStringLiteral("max_tokens"), model.maxTokens}};
}

// Builds the set in layers: the model's key, then signed headers in its place for the product,
// then standard headers for the product's host. The configured host is cut at the colon before
// comparing because QUrl::host() never contains a port.
HttpHeaders CloudState::requestHeaders(const Model& model, const QUrl& endpoint)
{
    HttpHeaders headers;
    const IntelligenceProvider& provider = model.provider;
    const bool custom = provider == IntelligenceProvider::custom();
    const bool anthropicFormat = model.format == IntelligenceProvider::anthropic();
    // No key, no key header: a server of one's own without a key gets no
    // empty bearer token.
    if (model.APIKey && !model.APIKey->isEmpty()) {
        const QByteArray key = model.APIKey->toUtf8();
        // The format matters only for custom servers, which get a bearer token or the Anthropic
        // headers accordingly. Gemini, Grok and Ollama match neither branch, so a key stored with
        // them is not sent.
        if (provider == IntelligenceProvider::openai() || provider == IntelligenceProvider::groq() ||
            (custom && !anthropicFormat)) {
            headers.append({QByteArrayLiteral("Authorization"), QByteArrayLiteral("Bearer ") + key});
            logDebug(QStringLiteral("Using Bearer token authentication for ") + provider.name);
        }
        if (provider == IntelligenceProvider::anthropic() || (custom && anthropicFormat))
            headers = {{QByteArrayLiteral("x-api-key"), key},
                       {QByteArrayLiteral("anthropic-version"), QByteArrayLiteral("2023-06-01")}};
    }
    // Replaces the list, so a key on a product model does not go out beside the account's headers.
    if (isProduct(provider))
        headers = m_productHeaders ? m_productHeaders->signedHeaders() : HttpHeaders{};
    // The product's standard headers go only to the product's own host; the
    // device identifier only with the product's own models.
    if (m_productHeaders && endpoint.host().compare(catalogHosts().productAPIHost.section(QLatin1Char(':'), 0, 0),
                                                    Qt::CaseInsensitive) == 0) {
        for (const auto& [name, value] : m_productHeaders->standardHeaders()) {
            // Signed headers come first and win over a standard header of the same name.
            if (hasHeader(headers, name))
                continue;
            // A Gemini model, for example, reaches the product's host with the platform and
            // version headers but without X-ID.
            if (name.compare("X-ID", Qt::CaseInsensitive) == 0 && !isProduct(provider))
                continue;
            headers.append({name, value});
        }
    }
    return headers;
}

std::optional<CloudState::ChatRequest> CloudState::chatRequest(const Model& model, const QString& prompt,
                                                               const std::optional<QString>& system)
{
    // Resolved first, so a bad address returns before the mode is asked for its text or headers
    // are signed.
    const auto endpoint = resolveEndpoint(model);
    if (!endpoint)
        return std::nullopt;
    ChatRequest request;
    request.endpoint = *endpoint;
    request.format = model.format.id;
    // Chosen by format, not provider, so a custom server that uses the Anthropic format gets the
    // matching body.
    request.body = request.format == QLatin1String("anthropic") ? anthropicChatBody(model, prompt, system)
                                                                : openAIChatBody(model, prompt, system);
    request.headers = requestHeaders(model, *endpoint);
    return request;
}

} // namespace velm
