/*
 * Turns a recording into text by encoding it, posting it to one region after another and decoding
 * the first successful reply. Audio, body and key are prepared once, before the loop, so errors
 * from those steps reach the caller as they are. Inside the loop, network failures and retryable
 * statuses use up a budget that depends on the recording's length. Spent attempts surface as
 * K4TranscriptionNoRetryError, whereas a refused request or an unusable reply surfaces as a plain
 * DomainError.
 */
#include "transcription/K4Cloud.h"
#include "transcription/K4Requests.h"

#include "audio/OpusOggStreamEncoder.h"
#include "util/AudioFileHelpers.h"
#include "util/CrashReporter.h"
#include "util/Logger.h"
#include "util/http/HttpClient.h"
#include "util/http/HttpError.h"
#include "util/http/MultipartBody.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace velm {
namespace {

// The HTTP status becomes the error's code, so it can still be read through
// K4TranscriptionNoRetryError::code() after wrapping.
DomainError modalRunError(const HttpResponse& response)
{
    return DomainError(kModalRunErrorDomain, response.status,
                       QStringLiteral("Server error or unauthorized. Raw response: ") + response.bodyText());
}

} // namespace

// Returns audio that is already encoded as it stands, otherwise encodes the samples to a temporary
// file and reads it back. The request is taken by reference across a suspension, so it must
// outlive this task; transcribe keeps it in its own coroutine frame.
QCoro::Task<QByteArray> K4Cloud::encodedAudio(const K4TranscriptionRequest& request)
{
    if (request.encodedAudio)
        co_return *request.encodedAudio;
    OpusOggStreamEncoder encoder(16000);
    encoder.append(request.samples);
    co_await encoder.flush();
    const QString path = encoder.finish();
    QFile file(path);
    // Remembered separately because empty bytes alone would not tell a failed open from an empty
    // file.
    const bool opened = file.open(QIODevice::ReadOnly);
    const QByteArray bytes = opened ? file.readAll() : QByteArray();
    file.close();
    // Runs before the check below so that the temporary file is also removed when it could not be
    // opened.
    removeTemporaryFile(encoder, path);
    if (!opened)
        throw DomainError(QStringLiteral("NSCocoaErrorDomain"), 260, file.errorString());
    co_return bytes;
}

// Takes the request by value so that the coroutine owns it through every suspension.
QCoro::Task<K4TranscriptionResult> K4Cloud::transcribe(K4TranscriptionRequest request)
{
    auto transaction = std::make_shared<Span>(QStringLiteral("Modal POST /generate"));
    bindSpanToScope(transaction);
    // Unbinds the span on every way out, whether by co_return or by an exception from any of the
    // steps below.
    struct Unbind {
        std::shared_ptr<Span> span;
        ~Unbind() { unbindSpanFromScope(span); }
    } unbind{transaction};

    const QByteArray audio = co_await encodedAudio(request);
    const QByteArray boundary = MultipartBody::makeBoundary();
    // The boundary used here must be the one named in the Content-Type header below, or the
    // service cannot split the parts. With sendsPrompt false the prompt part is left out
    // altogether, while an empty prompt with sendsPrompt true is still sent.
    const QByteArray body = K4Requests::makeGenerateBody(
        boundary, audio, K4Requests::serviceLanguage(request.language), request.silenceGate, request.enableAudioVocab,
        K4Requests::encodeVocabulary(request.vocabulary),
        request.sendsPrompt ? std::optional<QString>(request.prompt) : std::nullopt);

    const QStringList order = orderedRegionIDs();
    const QString key = co_await m_keys.fetchInferenceKey(QStringLiteral("us"));
    // Counts the raw samples even when encoded audio was supplied. It sets both the timeout and
    // the number of attempts.
    const qint64 sampleCount = qint64(request.samples.size());
    const int budget = K4Requests::generateAttemptBudget(sampleCount);
    int attempts = 0;
    std::exception_ptr lastError;

    for (const QString& regionID : order) {
        const std::optional<QUrl> url = regionURL(regionID, QStringLiteral("/generate"), QStringLiteral("Transcribe"));
        // A region without a URL is skipped before the budget check, so it costs no attempt.
        if (!url)
            continue;
        HttpRequest httpRequest;
        httpRequest.method = "POST";
        httpRequest.url = *url;
        httpRequest.timeoutSeconds = K4Requests::generateTimeoutSeconds(sampleCount);
        httpRequest.setHeader("Content-Type", "multipart/form-data; boundary=" + boundary);
        httpRequest.setHeader("Authorization", "Bearer " + key.toUtf8());
        httpRequest.body = body;

        // Declared inside the loop so that each attempt starts without a failure. Network errors
        // and bad statuses both end up here and share the budget check below.
        std::exception_ptr failure;
        HttpResponse response;
        try {
            response = co_await m_http.send(httpRequest);
        } catch (const HttpError& error) {
            logErrorMessage(QStringLiteral("Transcribe network failure at region ") + regionID + QStringLiteral(": ") +
                            error.localizedDescription());
            failure = std::current_exception();
        }
        if (!failure) {
            if (response.isSuccess())
                co_return parseGenerateReply(response.body, regionID, response.elapsedMs);
            const int status = response.status;
            const DomainError error = modalRunError(response);
            // Must come before the next branch, whose ">= 500" would otherwise catch 504 and log
            // it.
            if (status == 504 || status == 408) {
                // Retryable without a log line.
            } else if (status >= 500 || status == 401 || status == 403 || status == 429) {
                // Sizes only: the body may echo the transcript.
                logErrorMessage(QStringLiteral("Transcribe %1 at region %2: %3 bytes")
                                    .arg(status)
                                    .arg(regionID)
                                    .arg(response.body.size()));
            } else {
                logErrorMessage(QStringLiteral("ModalRunError: Region %1 responded with status %2. Body: %3 bytes")
                                    .arg(regionID)
                                    .arg(status)
                                    .arg(response.body.size()));
                // Other statuses, such as 400, end the walk without trying another region and
                // without the no-retry wrapper.
                throw error;
            }
            failure = std::make_exception_ptr(error);
        }
        // With a budget of 2, the first failure gives 0 + 1 and moves on, and the second gives 1 +
        // 1 and throws. With a budget of 1 the first failure already throws.
        if (attempts + 1 >= budget)
            throw K4TranscriptionNoRetryError(failure);
        ++attempts;
        lastError = failure;
    }
    // Reached when the regions run out before the budget, for example when a single usable region
    // fails and two attempts were allowed.
    if (lastError)
        throw K4TranscriptionNoRetryError(lastError);
    throw K4TranscriptionNoRetryError(
        std::make_exception_ptr(DomainError(kModalRunErrorDomain, -1, QStringLiteral("No K4 regions available"))));
}

// Decodes a successful reply. Only "text" is required: a missing transcription, segment list or
// duration leaves its part of the result empty, and the timing values are otherwise used just for
// logging.
K4TranscriptionResult K4Cloud::parseGenerateReply(const QByteArray& body, const QString& regionID, qint64 elapsedMs)
{
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        throw DomainError(QStringLiteral("NSCocoaErrorDomain"), 3840, parseError.errorString());
    const QJsonObject object = document.object();

    K4TranscriptionResult result;
    const QJsonValue transcription = object.value(QStringLiteral("transcription"));
    result.transcription = transcription.isString() ? transcription.toString() : QString();
    const QJsonValue text = object.value(QStringLiteral("text"));
    // For a reply that is not an object the key list in the log is empty, because object() then
    // returns an empty object.
    if (!document.isObject() || !text.isString()) {
        // The keys only: the values are the user's words.
        logErrorMessage(QStringLiteral("ModalRunError: Missing 'text' in response. Keys: ") +
                        object.keys().join(QStringLiteral(", ")));
        throw DomainError(kModalRunErrorDomain, 2, QStringLiteral("Missing 'text' in response"));
    }
    result.text = text.toString();
    const QJsonValue segments = object.value(QStringLiteral("segments"));
    // toArray() gives an empty array for a missing or non-array value, so the loop then adds
    // nothing. One reply segment may add several entries, one per timed word.
    for (const QJsonValue& segment : segments.toArray())
        result.segments += K4Requests::segments(segment.toObject());

    // Affects the log only. The segments collected above are kept whatever this status says.
    const QJsonValue wordStatus = object.value(QStringLiteral("word_timestamps"));
    const QString status = wordStatus.isString() ? wordStatus.toString() : QStringLiteral("absent");
    if (status != QLatin1String("ok")) {
        const QJsonValue reason = object.value(QStringLiteral("word_timestamps_error"));
        logErrorMessage(QStringLiteral("[K4] word timestamps ") + status + QStringLiteral(" at region ") + regionID +
                        QStringLiteral(" (error: ") + (reason.isString() ? reason.toString() : QStringLiteral("none")) +
                        QStringLiteral(") -- sentence-level segments only"));
    }
    if (const std::optional<double> asr = K4Requests::jsonNumber(object.value(QStringLiteral("asr_duration"))))
        result.asrDuration = float(*asr);
    if (const std::optional<double> llm = K4Requests::jsonNumber(object.value(QStringLiteral("llm_duration"))))
        result.llmDuration = float(*llm);

    if (result.asrDuration)
        logDebug(QStringLiteral("ModalRunInfo: ASR timing: ") + K4Requests::shortestFloatText(*result.asrDuration) +
                 QStringLiteral(" seconds"));
    if (result.llmDuration)
        logDebug(QStringLiteral("ModalRunInfo: LLM timing: ") + K4Requests::shortestFloatText(*result.llmDuration) +
                 QStringLiteral(" seconds"));
    const float total = float(elapsedMs) / 1000.0f;
    logDebug(QStringLiteral("ModalRunInfo: Total timing: ") + K4Requests::shortestFloatText(total) +
             QStringLiteral(" seconds"));
    // What remains after the service's own work. For 2500 ms elapsed, 1.0 s of ASR and 0.5 s of
    // LLM, this is 1.0 s. A duration that was not sent counts as zero and so stays inside the
    // latency.
    const float latency = total - result.llmDuration.value_or(0) - result.asrDuration.value_or(0);
    logDebug(QStringLiteral("ModalRunInfo: Latency timing: ") + K4Requests::shortestFloatText(latency) +
             QStringLiteral(" seconds"));
    return result;
}

} // namespace velm
