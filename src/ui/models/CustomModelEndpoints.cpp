/*
 * Tests whether a provider answers with a given key, and lists the models of the local server.
 * testConnection picks address, headers and body by provider and model type, then goes through
 * checkGet or checkPost, which refuse unusable addresses before anything is sent. Both hand the
 * started reply to probe, which waits for it, reads a limited part of the body and turns the
 * outcome into a ConnectionTestResult. A ConnectionTestCancellation shared with the caller can
 * abort the replies of a test. fetchLocalServerModels works apart from this path and reports
 * failures only in the log.
 */
#include "ui/models/CustomModelEndpoints.h"

#include "catalog/ModelConfiguration.h"
#include "util/Logger.h"
#include "util/UserDefaults.h"

#include <QCoreApplication>
#include <QCoroNetworkReply>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>

namespace velm {

namespace {

// Deletes through the event loop: a coroutine can resume inside the reply's own finished signal,
// where a direct delete would destroy the object while it is still emitting.
struct ReplyDeleter {
    void operator()(QNetworkReply* reply) const
    {
        if (reply)
            reply->deleteLater();
    }
};
using ReplyPointer = std::unique_ptr<QNetworkReply, ReplyDeleter>;

// Besides the scheme it demands a host, so a relative address or a bare path is refused.
bool isWebURL(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == u"http" || scheme == u"https");
}

// A stored address that fails isWebURL, an empty one included, gives way to the fallback without
// any message.
QUrl baseFrom(const UserDefaults& defaults, const char* key, const QUrl& fallback)
{
    const QUrl stored(defaults.value(QString::fromLatin1(key)).toString());
    return isWebURL(stored) ? stored : fallback;
}

// Replaces the whole path: a base ending in "/proxy" loses that part, and "/v1/models" stands
// alone.
QUrl withPath(const QUrl& base, const QString& path)
{
    QUrl url = base;
    url.setPath(path);
    return url;
}

/// The key as a bearer token; no header at all without a key.
CustomModelEndpoints::Headers authorization(const QString& key)
{
    if (key.isEmpty())
        return {};
    return {{"Authorization", QByteArrayLiteral("Bearer ") + key.toUtf8()}};
}

// Looks texts up under one fixed context, for the helpers here as well as the methods; without a
// translation the English text comes back.
QString tr(const char* text)
{
    return QCoreApplication::translate("CustomModelEndpoints", text);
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

// A reply that starts after abort() is aborted at once, so a cancellation shared by several
// requests also holds for the later ones.
void ConnectionTestCancellation::track(QNetworkReply* reply)
{
    m_replies.append(reply);
    if (m_aborted)
        reply->abort();
}

void ConnectionTestCancellation::abort()
{
    // Set before the loop: aborting a reply emits finished, which can resume probe right there,
    // and probe must already see the flag or it would report a timeout.
    m_aborted = true;
    for (const QPointer<QNetworkReply>& reply : std::as_const(m_replies)) {
        // The guarded pointer is null once a finished reply has been deleted.
        if (reply)
            reply->abort();
    }
}

CustomModelEndpoints::CustomModelEndpoints(NetworkAccess network, Bases bases,
                                           std::chrono::milliseconds timeout)
    : m_network(network), m_bases(std::move(bases)), m_timeout(timeout)
{
}

// Each address falls back on its own, so one unusable setting leaves the other three in force. The
// values are passed by position and must keep the order Bases expects.
CustomModelEndpoints::Bases CustomModelEndpoints::basesFrom(const UserDefaults& defaults)
{
    const Bases fallback;
    return {baseFrom(defaults, "customModelOpenAIBase", fallback.openAI),
            baseFrom(defaults, "customModelAnthropicBase", fallback.anthropic),
            baseFrom(defaults, "customModelGroqBase", fallback.groq),
            baseFrom(defaults, "customModelLocalServerBase", fallback.localServer)};
}

// testConnection has a branch for each of these five; a provider added only here would end in its
// closing "cannot be tested here" failure.
QList<IntelligenceProvider> CustomModelEndpoints::providers() const
{
    return {IntelligenceProvider::openai(), IntelligenceProvider::anthropic(), IntelligenceProvider::groq(),
            IntelligenceProvider::ollama(), IntelligenceProvider::custom()};
}

QNetworkRequest CustomModelEndpoints::request(const QUrl& url, const Headers& headers) const
{
    QNetworkRequest request(url);
    // Counts time without any transfer, not the total time, so a slow answer that keeps sending is
    // not cut off. Qt reports the expiry as a cancelled operation, which probe words as a timeout.
    request.setTransferTimeout(int(m_timeout.count()));
    // A redirect to another host would carry the key there: only the same
    // scheme, host and port are followed (a server moving /v1 elsewhere on
    // itself still passes).
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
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

// Derives the list address from the chat address: path "/v1/chat/completions" becomes
// "/v1/models". Empty input, a failed normalisation and an address that is not http or https all
// give an empty QUrl, which callers have to check for.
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

// Looks only for user info; an empty result does not mean that the address is usable, which
// customModelListURL decides. The scheme is added first because "user:word@host" alone would not
// be parsed as user info.
QString CustomModelEndpoints::addressProblem(const QString& customURL)
{
    const QUrl url(urlWithScheme(customURL.trimmed()));
    if (!url.userInfo().isEmpty())
        return tr("The API URL holds a user name or password, which would not be sent. Remove it from the "
                  "address and put the key into API Key.");
    return {};
}

QUrl CustomModelEndpoints::customTranscriptionURL(const QString& customURL)
{
    // Serves as a check: it makes the same normalisation call inside a try, so the call below,
    // which has none, runs only on text that has already passed.
    QUrl list = customModelListURL(customURL);
    if (!list.isValid() || list.isEmpty())
        return {};
    QUrl chat = normalizedChatCompletionsURL(customURL);
    chat.setPath(
        chat.path().replace(QStringLiteral("/chat/completions"), QStringLiteral("/audio/transcriptions")));
    return chat.isValid() ? chat : QUrl();
}

// Builds a complete WAV file in memory: a 44 byte header and 16000 bytes of samples, 16044 in all.
// The numbers depend on each other, so a new rate or sample size has to be carried through the
// header fields.
QByteArray CustomModelEndpoints::silentWav()
{
    constexpr quint32 kRate = 16000;
    // 16000 / 2 gives 8000 samples, times 2 bytes each gives 16000 bytes.
    constexpr quint32 kDataBytes = kRate / 2 * 2; // half a second of 16-bit samples
    QByteArray wav;
    // WAV numbers are little-endian, so the lowest byte goes first: 16000 (0x3E80) is written as
    // 80 3E 00 00.
    const auto add32 = [&wav](quint32 value) {
        for (int shift = 0; shift < 32; shift += 8)
            wav.append(char((value >> shift) & 0xff));
    };
    const auto add16 = [&wav](quint16 value) {
        wav.append(char(value & 0xff));
        wav.append(char(value >> 8));
    };
    wav.append("RIFF");
    // The size of all that follows this field: 36 header bytes plus 16000 data bytes, 16036.
    add32(36 + kDataBytes);
    wav.append("WAVEfmt ");
    add32(16);
    add16(1); // PCM
    add16(1); // mono
    add32(kRate);
    // Bytes per second, 32000 here; the next two fields are the bytes per sample frame and the
    // bits per sample.
    add32(kRate * 2);
    add16(2);
    add16(16);
    wav.append("data");
    add32(kDataBytes);
    wav.append(QByteArray(kDataBytes, '\0'));
    return wav;
}

namespace {

/// The message a server put into an error answer: the usual JSON shapes,
/// else the first line of a plain-text body; none for markup.
QString serverMessage(const QByteArray& head)
{
    const QJsonDocument document = QJsonDocument::fromJson(head);
    if (document.isObject()) {
        const QJsonObject object = document.object();
        // Tried in this order: "message" inside an "error" object, "error" as a string, then
        // "message" and "detail" at the top level. An empty inner message does not end the search.
        const QJsonValue error = object.value(QLatin1StringView("error"));
        if (error.isObject()) {
            const QString message = error.toObject().value(QLatin1StringView("message")).toString();
            if (!message.isEmpty())
                return message;
        }
        if (error.isString())
            return error.toString();
        for (const char* key : {"message", "detail"}) {
            const QJsonValue value = object.value(QLatin1StringView(key));
            if (value.isString())
                return value.toString();
        }
        // Stops here for an object with none of these keys, as the text branch below would show
        // its raw JSON to the user.
        return {};
    }
    const QString text = QString::fromUtf8(head).trimmed();
    if (text.isEmpty() || text.startsWith(QLatin1Char('<')))
        return {};
    return text.section(QLatin1Char('\n'), 0, 0).simplified();
}

// Text of up to 300 characters passes unchanged; a longer one becomes its first 300 plus an
// ellipsis, 301 in all.
QString shortened(QString text)
{
    constexpr qsizetype kMaxMessage = 300;
    if (text.size() > kMaxMessage)
        text = text.left(kMaxMessage) + QChar(0x2026);
    return text;
}

// Names the server in messages. port() is -1 when the address states none, so the result is
// "localhost" or "localhost:8080"; user info and query stay out of it.
QString place(const QUrl& url)
{
    return url.host() + (url.port() >= 0 ? QLatin1Char(':') + QString::number(url.port()) : QString());
}

// Looks only at the first byte after white space, because the head may be cut in the middle and a
// full parse would then reject a good answer. An empty body does not count as JSON.
bool looksLikeJson(const QByteArray& head)
{
    const QByteArray trimmed = head.trimmed();
    return trimmed.startsWith('{') || trimmed.startsWith('[');
}

/// The first bytes of an answer, read as they arrive; once enough are in
/// the rest is never fetched.
struct ProbeState {
    QByteArray head;
    // Filled together with head just before the abort; unused while enough is false.
    std::optional<int> status;
    // True once the reader has taken its bytes and aborted the reply itself. probe then trusts
    // this state and disregards the error that the abort left on the reply.
    bool enough = false;
};

} // namespace

// Takes ownership of the started reply and judges it in a fixed order: stopped by the user, no
// answer or refused redirect, status other than 200, broken body, body that is not JSON. Only what
// gets past all of these is a pass. Later steps rely on the earlier ones, for example on status
// holding a value.
QCoro::Task<ConnectionTestResult> CustomModelEndpoints::probe(QNetworkReply* started, QUrl url,
                                                              std::shared_ptr<ConnectionTestCancellation> cancellation)
{
    ReplyPointer reply(started);
    if (cancellation)
        cancellation->track(reply.get());
    // Qt stops reading the socket once this much waits unread, so an endless
    // body never piles up in memory.
    reply->setReadBufferSize(kMaxProbeBytes);
    // Shared with the lambda, because deleteLater lets the reply and its connections outlive this
    // coroutine's frame.
    auto state = std::make_shared<ProbeState>();
    QNetworkReply* pending = reply.get();
    QObject::connect(pending, &QNetworkReply::readyRead, pending, [pending, state] {
        // A body shorter than the limit never gets past this line; it is read after the reply has
        // finished.
        if (state->enough || pending->bytesAvailable() < kMaxProbeBytes)
            return;
        state->head = pending->read(kMaxProbeBytes);
        state->status = statusOf(*pending);
        // Must come before abort(), which emits finished and can resume the coroutine that reads
        // this flag.
        state->enough = true;
        pending->abort();
    });
    co_await pending;
    // Checked first, since an abort by the user and an expired timeout leave the same error on the
    // reply.
    if (cancellation && cancellation->isAborted())
        co_return ConnectionTestResult::fail(tr("The test was stopped."));
    const std::optional<int> status = state->enough ? state->status : statusOf(*reply);
    // The reader's own abort also leaves an error, which is hidden here because enough bytes had
    // arrived.
    const QNetworkReply::NetworkError error = state->enough ? QNetworkReply::NoError : reply->error();
    const QString where = place(url);
    const auto transportFailure = [&]() -> std::optional<QString> {
        switch (error) {
        case QNetworkReply::ConnectionRefusedError: return tr("Connection refused by %1.").arg(where);
        case QNetworkReply::HostNotFoundError: return tr("The host %1 was not found.").arg(url.host());
        case QNetworkReply::TimeoutError:
        case QNetworkReply::OperationCanceledError:
            // 1500 ms is shown as "1.5", 10000 ms as "10".
            return tr("No answer from %1 within %2 s.")
                .arg(where, QString::number(double(m_timeout.count()) / 1000.0, 'g', 3));
        case QNetworkReply::SslHandshakeFailedError:
            return tr("TLS error with %1: %2").arg(where, reply->errorString());
        case QNetworkReply::InsecureRedirectError:
        case QNetworkReply::TooManyRedirectsError:
            return tr("%1 redirected the test to another address; the key is only sent to the address you "
                      "entered.")
                .arg(where);
        case QNetworkReply::RemoteHostClosedError:
            return tr("%1 closed the connection before it answered.").arg(where);
        default: return std::nullopt;
        }
    };
    // A refused redirect can carry a status such as 302, so it is caught here before it is
    // reported as an ordinary HTTP answer. An answer like 404 also sets a network error but has a
    // status, and goes on below.
    if (!status || error == QNetworkReply::InsecureRedirectError || error == QNetworkReply::TooManyRedirectsError) {
        logErrorMessage("Request failed " + reply->errorString());
        co_return ConnectionTestResult::fail(
            transportFailure().value_or(tr("The request to %1 failed: %2").arg(where, reply->errorString())));
    }
    const QByteArray head = state->enough ? state->head : reply->read(kMaxProbeBytes);
    // The body is not logged: servers echo parts of a rejected key in it.
    if (*status != 200) {
        // Exactly 200 is required: even a 204 ends here as a failure.
        logErrorMessage(QStringLiteral("Response status: %1").arg(*status));
        const QString message = serverMessage(head);
        const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        // Path and server message are filled in by one arg() call, so a "%1" inside the message
        // stays as it is. The status goes along because testConnection decides by it whether to
        // try a chat.
        co_return ConnectionTestResult::fail(
            message.isEmpty() ? tr("%1 answered HTTP %2 %3 for %4.").arg(where).arg(*status).arg(reason, url.path())
                              : tr("%1 answered HTTP %2 for %3: %4")
                                    .arg(where)
                                    .arg(*status)
                                    .arg(url.path(), shortened(message)),
            *status);
    }
    // The status arrived but the body did not end properly. Without this test a fragment starting
    // with "{" would pass as JSON.
    if (!state->enough && error != QNetworkReply::NoError) {
        logErrorMessage("Answer broke off " + reply->errorString());
        co_return ConnectionTestResult::fail(
            transportFailure().value_or(tr("The answer of %1 broke off: %2").arg(where, reply->errorString())),
            *status);
    }
    // Catches a web page served with status 200, such as a login page at a wrong address.
    if (!looksLikeJson(head)) {
        logErrorMessage(QStringLiteral("Answer is not JSON"));
        co_return ConnectionTestResult::fail(
            tr("%1 answered %2, but not as an API does (the answer is not JSON).").arg(where, url.path()), *status);
    }
    co_return ConnectionTestResult::pass(*status);
}

QCoro::Task<ConnectionTestResult> CustomModelEndpoints::checkGet(QUrl url, Headers headers,
                                                                 std::shared_ptr<ConnectionTestCancellation> cancellation)
{
    if (!isWebURL(url)) {
        // User info and query are removed because they may hold a password or key.
        logErrorMessage("Invalid URL: " + url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery));
        co_return ConnectionTestResult::fail(tr("The API URL is not a usable http or https address."));
    }
    auto answer = probe(m_network->get(request(url, headers)), url, cancellation);
    co_return co_await answer;
}

// Adds no Content-Type of its own; callers have to put the one that fits the body into headers.
QCoro::Task<ConnectionTestResult> CustomModelEndpoints::checkPost(QUrl url, Headers headers, QByteArray body,
                                                                  std::shared_ptr<ConnectionTestCancellation> cancellation)
{
    if (!isWebURL(url))
        co_return ConnectionTestResult::fail(tr("The API URL is not a usable http or https address."));
    auto answer = probe(m_network->post(request(url, headers), body), url, cancellation);
    co_return co_await answer;
}

// Sends half a second of silence as a multipart form, so the speech endpoint is tried with the
// real key and model ID.
QCoro::Task<ConnectionTestResult>
CustomModelEndpoints::checkTranscription(QUrl url, QString apiKey, QString modelID,
                                         std::shared_ptr<ConnectionTestCancellation> cancellation)
{
    // A random 64-bit value in hex makes it practically impossible for the boundary to occur
    // inside a part.
    const QByteArray boundary = "velmorandine-probe-" + QByteArray::number(QRandomGenerator::global()->generate64(), 16);
    // The empty line between part headers and content is required by the format; an empty type
    // leaves out the Content-Type line.
    const auto part = [&boundary](const QByteArray& disposition, const QByteArray& type, const QByteArray& content) {
        QByteArray text = "--" + boundary + "\r\nContent-Disposition: form-data; " + disposition + "\r\n";
        if (!type.isEmpty())
            text += "Content-Type: " + type + "\r\n";
        return text + "\r\n" + content + "\r\n";
    };
    QByteArray body = part("name=\"file\"; filename=\"probe.wav\"", "audio/wav", silentWav());
    if (!modelID.isEmpty())
        body += part("name=\"model\"", {}, modelID.toUtf8());
    body += part("name=\"response_format\"", {}, "json");
    // The two dashes after the boundary close the form; without them the server would wait for or
    // miss the end of the last part.
    body += "--" + boundary + "--\r\n";
    Headers headers = authorization(apiKey);
    headers.append({"Content-Type", "multipart/form-data; boundary=" + boundary});
    auto answer = checkPost(url, headers, body, cancellation);
    co_return co_await answer;
}

// Sends one request in most cases and a second one only for a custom language model whose list is
// missing. customURL is read for the custom provider alone; the others use m_bases.
QCoro::Task<ConnectionTestResult> CustomModelEndpoints::testConnection(IntelligenceProvider provider, QString apiKey,
                                                                       QString customURL, ModelID model,
                                                                       std::shared_ptr<ConnectionTestCancellation> cancellation)
{
    const bool speech = model.type == ModelType::voice;
    if (provider == IntelligenceProvider::openai() || provider == IntelligenceProvider::groq()) {
        const QUrl base = provider == IntelligenceProvider::openai() ? m_bases.openAI : m_bases.groq;
        // The two providers differ only in base and prefix: "/v1/models" for one,
        // "/openai/v1/models" for the other.
        const QString prefix = provider == IntelligenceProvider::openai() ? QString() : QStringLiteral("/openai");
        if (speech) {
            auto probe = checkTranscription(withPath(base, prefix + QStringLiteral("/v1/audio/transcriptions")),
                                            apiKey, model.id, cancellation);
            co_return co_await probe;
        }
        // Shows that the key is accepted; the model ID plays no part in this request.
        auto probe = checkGet(withPath(base, prefix + QStringLiteral("/v1/models")), authorization(apiKey),
                              cancellation);
        co_return co_await probe;
    }
    if (provider == IntelligenceProvider::ollama()) {
        // Sent without any key, even if one was given.
        auto probe = checkGet(withPath(m_bases.localServer, QStringLiteral("/api/tags")), {}, cancellation);
        co_return co_await probe;
    }
    if (provider == IntelligenceProvider::anthropic()) {
        const QJsonObject message{{QStringLiteral("role"), QStringLiteral("user")},
                                  {QStringLiteral("content"), QStringLiteral("Test")}};
        // The model is fixed and the answer limited to one token, so this tests key and
        // connection, not the model the user chose.
        const QJsonObject body{{QStringLiteral("model"), QStringLiteral("claude-haiku-4-5-20251001")},
                               {QStringLiteral("max_tokens"), 1},
                               {QStringLiteral("messages"), QJsonArray{message}}};
        Headers headers{{"content-type", "application/json"}, {"anthropic-version", "2023-06-01"}};
        // This provider gets the key in its own header and not as a bearer token.
        if (!apiKey.isEmpty())
            headers.prepend({"x-api-key", apiKey.toUtf8()});
        auto probe = checkPost(withPath(m_bases.anthropic, QStringLiteral("/v1/messages")), headers,
                               QJsonDocument(body).toJson(QJsonDocument::Compact), cancellation);
        co_return co_await probe;
    }
    if (provider == IntelligenceProvider::custom()) {
        // Comes before any address is built, so the user gets this precise advice and not a
        // server's refusal.
        const QString problem = addressProblem(customURL);
        if (!problem.isEmpty())
            co_return ConnectionTestResult::fail(problem);
        const QString unusable = tr("The API URL is not a usable http or https address.");
        if (speech) {
            const QUrl transcriptions = customTranscriptionURL(customURL);
            if (!transcriptions.isValid() || transcriptions.isEmpty())
                co_return ConnectionTestResult::fail(unusable);
            auto probe = checkTranscription(transcriptions, apiKey, model.id, cancellation);
            co_return co_await probe;
        }
        const QUrl list = customModelListURL(customURL);
        if (!list.isValid() || list.isEmpty())
            co_return ConnectionTestResult::fail(unusable);
        auto listing = checkGet(list, authorization(apiKey), cancellation);
        // A 200 or a 401 settles the test here; only 404 and 405 lead on to the chat request.
        const ConnectionTestResult listed = co_await listing;
        // Many servers serve chat without a model list: a one-token chat
        // tells whether the model answers there.
        if (listed.passed || (listed.status != 404 && listed.status != 405))
            co_return listed;
        // Keeps a stopped test from starting a second request.
        if (cancellation && cancellation->isAborted())
            co_return listed;
        const QJsonObject message{{QStringLiteral("role"), QStringLiteral("user")},
                                  {QStringLiteral("content"), QStringLiteral("Test")}};
        const QJsonObject body{{QStringLiteral("model"), model.id},
                               {QStringLiteral("max_tokens"), 1},
                               {QStringLiteral("messages"), QJsonArray{message}}};
        Headers headers = authorization(apiKey);
        headers.append({QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")});
        // The normalisation has no try here; customModelListURL already made the same call on this
        // text without failure.
        auto chat = checkPost(normalizedChatCompletionsURL(customURL), headers,
                              QJsonDocument(body).toJson(QJsonDocument::Compact), cancellation);
        const ConnectionTestResult chatted = co_await chat;
        co_return chatted;
    }
    co_return ConnectionTestResult::fail(tr("%1 models cannot be tested here.").arg(provider.displayName()));
}

// Yields an empty list on failure, so a caller cannot tell an unreachable server from one without
// models.
QCoro::Task<QList<ModelID>> CustomModelEndpoints::fetchLocalServerModels()
{
    ReplyPointer reply(m_network->get(request(withPath(m_bases.localServer, QStringLiteral("/api/tags")), {})));
    QNetworkReply* pending = reply.get();
    auto oversized = std::make_shared<bool>(false);
    QObject::connect(pending, &QNetworkReply::downloadProgress, pending, [pending, oversized](qint64 received, qint64) {
        // The flag is set before abort(), which can resume the coroutine at once, and it also
        // keeps abort() from being called twice.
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
    // Only a missing status stops here. An error answer is parsed as well, and without a "models"
    // array it gives an empty list.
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
    // A missing "models" or one of another type becomes an empty array, so the loop does not run.
    for (const QJsonValue& entry : document.object().value(QLatin1StringView("models")).toArray()) {
        const QJsonValue name = entry.toObject().value(QLatin1StringView("name"));
        QString text;
        // Names given as numbers or booleans are turned into text: 7 becomes "7" and true becomes
        // "true".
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
