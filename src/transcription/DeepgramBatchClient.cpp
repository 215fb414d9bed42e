/*
 * Sends one recording to Deepgram's pre-recorded endpoint and turns the JSON answer into a
 * transcript plus word segments. transcribe() maps the language once and drives the retry loop;
 * each pass runs attempt(), which builds the URL, obtains Ogg Opus audio, posts it and hands the
 * body of a 200 answer to parseResponse(). Failures travel as exceptions: attempt() throws,
 * transcribe() keeps the latest one and rethrows it when the attempts run out. Parsing is strict,
 * so a malformed answer counts as a failed attempt and not as an empty transcript.
 */
#include "transcription/DeepgramBatchClient.h"

#include "transcription/OggOpusUpload.h"
#include "transcription/VoiceModelStageOutput.h"
#include "util/CrashReporter.h"
#include "util/Logger.h"
#include "util/http/HttpClient.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace velm {
namespace {

// Being noreturn lets the checks below fall through to their return statement with the value known
// to be good.
[[noreturn]] void undecodable(const QString& what)
{
    throw DomainError(QStringLiteral("DeepgramDecoding"), 4864, QStringLiteral("Undecodable Deepgram answer: ") + what);
}

// Treats an explicit JSON null like an absent key. A list entry that is not an object also ends up
// here, because toObject() turns it into an empty object in which every key is missing.
QJsonValue required(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        undecodable(QStringLiteral("missing \"%1\"").arg(key));
    return value;
}

QJsonArray requiredArray(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = required(object, key);
    if (!value.isArray())
        undecodable(QStringLiteral("\"%1\" is not a list").arg(key));
    return value.toArray();
}

QString requiredString(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = required(object, key);
    if (!value.isString())
        undecodable(QStringLiteral("\"%1\" is not text").arg(key));
    return value.toString();
}

// Whole numbers pass as well, since isDouble() holds for every JSON number. The result is narrowed
// to float because segment times are stored that way.
float requiredNumber(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = required(object, key);
    if (!value.isDouble())
        undecodable(QStringLiteral("\"%1\" is not a number").arg(key));
    return float(value.toDouble());
}

} // namespace

DeepgramBatchClient::DeepgramBatchClient(HttpClient& http, CloudSpeechHosts hosts, RetrySleeper sleep)
    : m_http(http), m_hosts(std::move(hosts)), m_sleep(std::move(sleep))
{
}

// Expects the language already mapped to the provider's code. Without a model no model item is
// added, and the keywords are dropped too, because the name of their query item depends on the
// model.
QUrl DeepgramBatchClient::listenURL(const QUrl& base, const QString& mappedLanguage, bool diarize,
                                    const std::optional<QString>& model, const QStringList& keywords)
{
    QueryItems items = {{QStringLiteral("punctuate"), QStringLiteral("true")},
                        {QStringLiteral("paragraphs"), QStringLiteral("true")},
                        {QStringLiteral("numerals"), QStringLiteral("true")},
                        {QStringLiteral("smart_format"), QStringLiteral("true")},
                        {QStringLiteral("language"), mappedLanguage}};
    if (diarize)
        items.append({QStringLiteral("diarize"), QStringLiteral("true")});
    if (model) {
        items.append({QStringLiteral("model"), *model});
        // The item name stays empty when the model and language pair takes no terms here. "nova-3"
        // with "en" sends "keyterm", while "nova-3" with "en-US" sends none, as the comparison is
        // exact; "nova-2" sends "keywords" in any language.
        QString termName;
        if (*model == QLatin1String("nova-3") && mappedLanguage == QLatin1String("en"))
            termName = QStringLiteral("keyterm");
        else if (*model == QLatin1String("nova-2"))
            termName = QStringLiteral("keywords");
        if (!termName.isEmpty()) {
            // Repeats the item once per term: two terms on "nova-2" give keywords=a&keywords=b.
            for (const QString& term : keywords)
                items.append({termName, term});
        }
    }
    return withQuery(appendPath(base, QStringLiteral("/v1/listen")), items);
}

// Walks the whole answer even though one alternative is kept, so an error in a later channel fails
// the parse as well. An empty "channels" list is accepted and gives an empty transcript with no
// segments.
std::pair<QString, QList<RecordingSegment>> DeepgramBatchClient::parseResponse(const QByteArray& body)
{
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        undecodable(QStringLiteral("not a JSON object"));
    const QJsonValue results = required(document.object(), QStringLiteral("results"));
    if (!results.isObject())
        undecodable(QStringLiteral("\"results\" is not an object"));

    // Every channel, alternative and word must decode, as a typed decoder requires.
    QString text;
    QList<RecordingSegment> segments;
    const QJsonArray channels = requiredArray(results.toObject(), QStringLiteral("channels"));
    for (qsizetype c = 0; c < channels.size(); ++c) {
        const QJsonArray alternatives = requiredArray(channels[c].toObject(), QStringLiteral("alternatives"));
        for (qsizetype a = 0; a < alternatives.size(); ++a) {
            const QJsonValue alternativeValue = alternatives[a];
            const QJsonObject alternative = alternativeValue.toObject();
            const QString transcript = requiredString(alternative, QStringLiteral("transcript"));
            QList<RecordingSegment> words;
            for (const QJsonValue& wordValue : requiredArray(alternative, QStringLiteral("words"))) {
                const QJsonObject word = wordValue.toObject();
                // Checked for presence and type, then discarded: the segment text comes from
                // "punctuated_word".
                requiredString(word, QStringLiteral("word"));
                RecordingSegment segment;
                segment.text = requiredString(word, QStringLiteral("punctuated_word"));
                segment.start = requiredNumber(word, QStringLiteral("start"));
                segment.end = requiredNumber(word, QStringLiteral("end"));
                // "confidence" and "speaker" may be absent or null, which leaves the segment's
                // field at its default. Any other type that is not a number is an error.
                const QJsonValue confidence = word.value(QStringLiteral("confidence"));
                if (confidence.isDouble())
                    segment.confidence = float(confidence.toDouble());
                else if (!confidence.isUndefined() && !confidence.isNull())
                    undecodable(QStringLiteral("\"confidence\" is not a number"));
                const QJsonValue speaker = word.value(QStringLiteral("speaker"));
                // Deepgram counts speakers from 0 and the segments count from 1, so speaker 0
                // becomes 1 and speaker 1 becomes 2.
                if (speaker.isDouble())
                    segment.speaker = speaker.toInt() + 1;
                else if (!speaker.isUndefined() && !speaker.isNull())
                    undecodable(QStringLiteral("\"speaker\" is not a number"));
                words.append(segment);
            }
            // Only the first channel's first alternative is the result.
            if (c == 0 && a == 0) {
                text = transcript;
                segments = words;
            }
        }
    }
    return {text, segments};
}

// Makes one try without any retry of its own. The request and language are held by reference
// across the co_awaits, so the caller must keep both alive until the task ends; transcribe() does
// so by awaiting it with the objects in its own frame.
QCoro::Task<std::pair<QString, QList<RecordingSegment>>>
DeepgramBatchClient::attempt(const DeepgramBatchRequest& request, const QString& language, std::stop_token stop)
{
    const QUrl url = listenURL(m_hosts.deepgramAPIBase, language, request.diarize, request.model, request.keywords);
    if (!url.isValid())
        throw DomainError(QStringLiteral("InvalidURL"), 0, QString());
    // No co_await inside a conditional expression: GCC 12 miscompiles it.
    QByteArray audio;
    // Ready Ogg data is sent as it is. Otherwise the samples are encoded here, and encoded again
    // on each retry, because the result lives in this attempt.
    if (request.oggData)
        audio = *request.oggData;
    else
        audio = co_await encodeOggOpusUpload(request.samples);
    HttpRequest httpRequest;
    httpRequest.method = "POST";
    httpRequest.url = url;
    httpRequest.setHeader("Authorization", "Token " + request.apiKey.toUtf8());
    httpRequest.setHeader("Content-Type", "audio/ogg");
    httpRequest.body = audio;
    const HttpResponse response = co_await m_http.send(std::move(httpRequest), stop);
    // Only 200 is accepted; another 2xx status is thrown as an error too. The status becomes the
    // error's code.
    if (response.status != 200) {
        const QString bodyText = response.bodyText();
        // bodyText() marks an absent body with this fixed text, so it is compared here and
        // replaced by neutral wording in the log and in the error.
        const bool readable = bodyText != QLatin1String("No response body");
        logErrorMessage(QStringLiteral("Error response: ") + (readable ? bodyText : QStringLiteral("No response")));
        throw DomainError(QStringLiteral("DeepgramAPI"), response.status,
                          readable ? bodyText : QStringLiteral("Unknown error"));
    }
    std::pair<QString, QList<RecordingSegment>> result;
    // Decoding errors are logged and reported here for each attempt, since transcribe() reports
    // just the last error. The rethrow then makes transcribe() count this attempt as failed.
    try {
        result = parseResponse(response.body);
    } catch (const Error& error) {
        logErrorMessage(QStringLiteral("Error decoding Deepgram response: ") + error.localizedDescription());
        crashReporter().captureError(error);
        throw;
    }
    co_return result;
}

// Takes the request by value so that the coroutine frame owns it through all waits and retries.
QCoro::Task<std::pair<QString, QList<RecordingSegment>>> DeepgramBatchClient::transcribe(DeepgramBatchRequest request,
                                                                                         std::stop_token stop)
{
    const QString language = providerLanguageCode(request.language);
    std::exception_ptr lastError;
    for (int attemptNumber = 1; attemptNumber <= kAttempts; ++attemptNumber) {
        try {
            co_return co_await attempt(request, language, stop);
        } catch (...) {
            // Keeps the error and leaves the handler, because C++ does not allow co_await inside a
            // catch block and the wait below needs one. Every kind of failure is retried, client
            // errors such as 401 included.
            lastError = std::current_exception();
        }
        if (attemptNumber < kAttempts) {
            // Doubles per attempt: 1 << 1 gives 2 seconds after the first failure, 1 << 2 gives 4
            // after the second. The third failure skips the wait.
            const double wait = double(1 << attemptNumber);
            logErrorMessage(QStringLiteral("Retrying Deepgram request (attempt %1 of %2) after %3 seconds")
                                .arg(attemptNumber + 1)
                                .arg(kAttempts)
                                .arg(waitText(wait)));
            // Stands outside the try, so a cancellation thrown by the wait leaves transcribe() at
            // once, without another attempt or a crash report.
            co_await m_sleep(wait, stop);
        }
    }
    // Reached only when every attempt has failed, so lastError is set. Rethrowing it gives access
    // to its description for the log, and the inner throw passes the same error on to the caller.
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
