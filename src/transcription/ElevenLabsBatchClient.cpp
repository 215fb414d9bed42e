/*
 * Uploads one recording as a multipart form to the product API's ElevenLabs route and turns the
 * answer into cleaned text plus word segments. transcribe() prepares the language and signed
 * headers once, then calls attempt() until it succeeds, meets a client error or runs out of
 * attempts. attempt() signals a 429 with its own RateLimited type, which carries the wait the
 * server asked for; other failures use the usual error types. The static helpers hold no state and
 * do the parsing, cleaning and number conversion.
 */
#include "transcription/ElevenLabsBatchClient.h"

#include "transcription/OggOpusUpload.h"
#include "transcription/VoiceModelStageOutput.h"
#include "util/CrashReporter.h"
#include "util/Logger.h"
#include "util/http/HttpClient.h"
#include "util/http/MultipartBody.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <cmath>

namespace velm {
namespace {

[[noreturn]] void undecodableElevenLabs(const QString& what)
{
    throw DomainError(QStringLiteral("ElevenLabsDecoding"), 4864,
                      QStringLiteral("Undecodable ElevenLabs answer: ") + what);
}

// Picks out errors that repeating the same request will not cure: 401 is passed on at once, 500 is
// retried. A decoding error has code 4864, outside the range, so it is retried as well.
bool isClientError(const Error& error)
{
    return error.domain() == ElevenLabsBatchClient::kErrorDomain && error.code() >= 400 && error.code() <= 499;
}

} // namespace

ElevenLabsBatchClient::ElevenLabsBatchClient(HttpClient& http, std::function<HttpHeaders()> signedHeaders,
                                             CloudSpeechHosts hosts, RetrySleeper sleep)
    : m_http(http), m_signedHeaders(std::move(signedHeaders)), m_hosts(std::move(hosts)), m_sleep(std::move(sleep))
{
}

// Removes markup and sound notes from the full text. The spaces come after the removals because
// these leave gaps: "Hi (laughs) there..." becomes "Hi  there" with two spaces, then "Hi there". A
// bracket that is never closed does not match and stays.
QString ElevenLabsBatchClient::cleanTranscriptText(const QString& text)
{
    static const QRegularExpression parenthesised(QStringLiteral("\\([^)]*\\)"));
    static const QRegularExpression bracketed(QStringLiteral("\\[[^\\]]*\\]"));
    QString cleaned = text;
    cleaned.remove(QStringLiteral("**"));
    cleaned.remove(parenthesised);
    cleaned.remove(bracketed);
    cleaned.remove(QStringLiteral("..."));
    cleaned.replace(QStringLiteral("  "), QStringLiteral(" "));
    return cleaned.trimmed();
}

// Turns "speaker_0" into 1 and "speaker_4" into 5. A label with anything but a whole number after
// the prefix is removed gives no speaker, and so does an absent label.
std::optional<int> ElevenLabsBatchClient::speakerFromLabel(const std::optional<QString>& label)
{
    if (!label)
        return std::nullopt;
    QString rest = *label;
    rest.remove(QStringLiteral("speaker_"));
    // Checked before the conversion because toLongLong() alone would also accept surrounding
    // spaces.
    static const QRegularExpression integer(QStringLiteral("^[+-]?[0-9]+$"));
    if (!integer.match(rest).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qlonglong value = rest.toLongLong(&ok);
    // The limit applies after adding 1, so "speaker_2147483647" gives no speaker where int has 32
    // bits.
    if (!ok || value + 1 > std::numeric_limits<int>::max() || value + 1 < std::numeric_limits<int>::min())
        return std::nullopt;
    return int(value + 1);
}

// Reads Retry-After as seconds. A missing header, the HTTP date form or a value such as "inf"
// gives the longest wait; a negative number becomes 0 and a larger one is cut to the maximum.
double ElevenLabsBatchClient::rateLimitWait(const QByteArray& retryAfter)
{
    bool ok = false;
    const double seconds = retryAfter.trimmed().toDouble(&ok);
    if (retryAfter.isEmpty() || !ok || !std::isfinite(seconds))
        return kMaxRateLimitWait;
    return std::clamp(seconds, 0.0, kMaxRateLimitWait);
}

std::pair<QString, QList<RecordingSegment>> ElevenLabsBatchClient::transcriptionResult(const QByteArray& body)
{
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        undecodableElevenLabs(QStringLiteral("not a JSON object"));
    const QJsonObject object = document.object();
    if (!object.value(QStringLiteral("text")).isString())
        undecodableElevenLabs(QStringLiteral("\"text\" missing"));
    const QString text = cleanTranscriptText(object.value(QStringLiteral("text")).toString());
    QList<RecordingSegment> segments;
    const QJsonValue words = object.value(QStringLiteral("words"));
    // Word timings are optional: without them the text is returned alone. A value of another type
    // than a list is still an error.
    if (words.isUndefined() || words.isNull())
        return {text, segments};
    if (!words.isArray())
        undecodableElevenLabs(QStringLiteral("\"words\" is not a list"));
    for (const QJsonValue& value : words.toArray()) {
        const QJsonObject word = value.toObject();
        const QJsonValue type = word.value(QStringLiteral("type"));
        const QJsonValue wordText = word.value(QStringLiteral("text"));
        const QJsonValue start = word.value(QStringLiteral("start"));
        const QJsonValue end = word.value(QStringLiteral("end"));
        const QJsonValue speaker = word.value(QStringLiteral("speaker"));
        // Runs before the type filter, so an incomplete item of any type fails the whole answer,
        // even one that would be skipped below. The speaker alone may be absent or null.
        if (!type.isString() || !wordText.isString() || !start.isDouble() || !end.isDouble() ||
            !(speaker.isUndefined() || speaker.isNull() || speaker.isString()))
            undecodableElevenLabs(QStringLiteral("a word item is incomplete"));
        // Skips items that are not words, such as the spacing between them. The kept words retain
        // their raw text, since cleaning applies to the full text.
        if (type.toString() != QLatin1String("word"))
            continue;
        RecordingSegment segment;
        segment.text = wordText.toString();
        segment.start = float(start.toDouble());
        segment.end = float(end.toDouble());
        segment.speaker =
            speakerFromLabel(speaker.isString() ? std::optional<QString>(speaker.toString()) : std::nullopt);
        segments.append(segment);
    }
    return {text, segments};
}

QCoro::Task<std::pair<QString, QList<RecordingSegment>>>
ElevenLabsBatchClient::attempt(const ElevenLabsBatchRequest& request, const QString& language,
                               const HttpHeaders& headers, std::stop_token stop)
{
    // No co_await inside a conditional expression: GCC 12 miscompiles it.
    QByteArray audio;
    if (request.oggData)
        audio = *request.oggData;
    else
        audio = co_await encodeOggOpusUpload(request.samples);
    MultipartBody body(MultipartBody::makeBoundary());
    body.addFile(QStringLiteral("file"), QStringLiteral("audio.ogg"), "audio/ogg", audio);
    // Leaving the field out lets the service detect the language.
    if (!language.isEmpty() && language != QLatin1String("auto"))
        body.addField(QStringLiteral("language_code"), language);
    if (request.diarize)
        body.addField(QStringLiteral("diarize"), QStringLiteral("true"));
    body.addField(QStringLiteral("no_verbatim"), QStringLiteral("true"));
    // The same field name is repeated once per term, which is how a form carries a list.
    for (const QString& term : request.keyterms)
        body.addField(QStringLiteral("keyterms[]"), term);

    HttpRequest httpRequest;
    httpRequest.method = "POST";
    httpRequest.url = appendPath(m_hosts.productAPIBase, QStringLiteral("/elevenlabs/v1/transcribe"));
    // The assignment replaces the whole header set, so Content-Type must be set after it. That
    // value carries the boundary which separates the parts of this body.
    httpRequest.headers = headers;
    httpRequest.setHeader("Content-Type", body.contentType());
    httpRequest.body = body.finished();
    const HttpResponse response = co_await m_http.send(std::move(httpRequest), stop);
    if (response.isSuccess())
        co_return transcriptionResult(response.body);

    QString bodyText = response.bodyText();
    if (bodyText == QLatin1String("No response body"))
        bodyText = QStringLiteral("Unknown error");
    // Tested before the general error path so that the server's wait reaches transcribe(), which a
    // plain DomainError would not carry.
    if (response.status == 429)
        throw RateLimited{rateLimitWait(response.header("Retry-After"))};
    if (response.status == 422)
        logErrorMessage(QStringLiteral("ElevenLabs validation error: ") + bodyText);
    else
        logErrorMessage(QStringLiteral("ElevenLabs API error response (%1): %2").arg(response.status).arg(bodyText));
    throw DomainError(kErrorDomain, response.status, QVariantMap());
}

QCoro::Task<std::pair<QString, QList<RecordingSegment>>>
ElevenLabsBatchClient::transcribe(ElevenLabsBatchRequest request, std::stop_token stop)
{
    const QString language = providerLanguageCode(request.language);
    // Called once, so all attempts share the same headers. Without a signing function the request
    // goes out with none of them.
    const HttpHeaders headers = m_signedHeaders ? m_signedHeaders() : HttpHeaders();
    std::exception_ptr lastError;
    for (int attemptNumber = 1; attemptNumber <= kAttempts; ++attemptNumber) {
        std::optional<double> rateLimitWaitSeconds;
        try {
            co_return co_await attempt(request, language, headers, stop);
        } catch (const RateLimited& limited) {
            // Replaces the internal RateLimited type by an ordinary error with code 429, so that
            // callers see the usual kind if this was the last attempt.
            lastError = std::make_exception_ptr(DomainError(kErrorDomain, 429, QVariantMap()));
            rateLimitWaitSeconds = limited.wait;
        } catch (const Error& error) {
            // Leaves the coroutine at once, past the remaining attempts and the final crash
            // report; attempt() has already logged the response.
            if (isClientError(error))
                throw;
            lastError = std::current_exception();
        } catch (...) {
            lastError = std::current_exception();
        }
        if (attemptNumber == kAttempts)
            break;
        // The server's wait takes the place of the doubling one below, but the try still counts
        // towards kAttempts. The waits stand outside the catch blocks because co_await is not
        // allowed in them.
        if (rateLimitWaitSeconds) {
            logErrorMessage(
                QStringLiteral("ElevenLabs rate limited (429), retrying after %1 seconds (attempt %2 of %3)")
                    .arg(waitText(*rateLimitWaitSeconds))
                    .arg(attemptNumber + 1)
                    .arg(kAttempts));
            co_await m_sleep(*rateLimitWaitSeconds, stop);
            continue;
        }
        // Gives 2 seconds after attempt 1 and 4 after attempt 2. The exponent follows the attempt
        // number, so a rate-limited first attempt still makes the next ordinary wait 4 seconds.
        const double wait = double(1 << attemptNumber);
        logErrorMessage(QStringLiteral("Retrying ElevenLabs request (attempt %1 of %2) after %3 seconds")
                            .arg(attemptNumber + 1)
                            .arg(kAttempts)
                            .arg(waitText(wait)));
        co_await m_sleep(wait, stop);
    }
    // Every path to this point has stored an error. It is rethrown to read its description,
    // reported once, and passed on to the caller unchanged.
    try {
        std::rethrow_exception(lastError);
    } catch (const std::exception& error) {
        logErrorMessage(QStringLiteral("Error transcribing audio samples after %1 attempts: %2")
                            .arg(kAttempts)
                            .arg(localizedDescriptionOf(error)));
        crashReporter().captureError(error);
        throw;
    }
}

} // namespace velm
