/*
 * Sends recorded speech to an OpenAI-style audio endpoint as WAV uploads and turns the JSON
 * answers into text and timed segments. transcribe resolves the target once, then sends the
 * samples chunk by chunk, one request at a time. transcribeSamples encodes and posts one chunk,
 * and parseAnswer reads the answer, shifting its times by the chunk's offset so they count from
 * the start of the recording. A transcription error ends the run but carries the output of earlier
 * chunks. Uploads in flight share one counter, which decides when the callback waiting for the
 * audio to go out may run.
 */
#include "transcription/OpenAICompatibleClient.h"

#include "catalog/IntelligenceProvider.h"
#include "modes/Language.h"
#include "transcription/TranscriptionError.h"
#include "util/AudioFileHelpers.h"
#include "util/CrashReporter.h"
#include "util/Logger.h"
#include "util/StepLog.h"
#include "util/http/HttpClient.h"
#include "util/http/HttpError.h"
#include "util/http/MultipartBody.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace velm {
namespace {

// Models asked for verbose_json, the answer format that brings the segments and words parseAnswer
// looks for.
const QStringList kVerboseJSONModels = {QStringLiteral("whisper-1"), QStringLiteral("whisper-large-v3"),
                                        QStringLiteral("whisper-large-v3-turbo")};

/// The service's own words from an error answer, made safe to show and log.
QString serviceErrorMessage(const QJsonValue& error)
{
    constexpr qsizetype kMaxLength = 200;
    QString message;
    if (error.isString())
        message = error.toString();
    else if (const QJsonValue inner = error.toObject().value(QStringLiteral("message")); inner.isString())
        message = inner.toString();
    // Control characters become spaces: a line break must not forge a log line.
    for (QChar& c : message)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            c = QLatin1Char(' ');
    // Runs after the replacement above, so the spaces it put in collapse too, and a message of
    // nothing but control characters ends up empty and gets the fallback text.
    message = message.simplified();
    if (message.isEmpty())
        return QStringLiteral("no reason given");
    // Counted in UTF-16 units: a message of 200 stays as it is, one of 201 becomes its first 200
    // plus an ellipsis.
    if (message.size() > kMaxLength)
        message = message.left(kMaxLength) + QChar(0x2026);
    return message;
}

// A missing or non-numeric time counts as 0, which parseAnswer then places at the start of the
// chunk.
float jsonFloat(const QJsonValue& value)
{
    return value.isDouble() ? float(value.toDouble()) : 0.0f;
}

// A template so that the error is thrown with its own type: throwing through a base reference
// would slice it, and the catch clauses for TranscriptionError would no longer match.
template <typename E> [[noreturn]] void reportAndThrow(const E& error)
{
    crashReporter().captureError(error);
    throw error;
}

} // namespace

OpenAICompatibleClient::OpenAICompatibleClient(HttpClient& http, CloudSpeechHosts hosts)
    : m_http(http), m_hosts(std::move(hosts))
{
}

// For the words "Qt" and "Opus" the prompt is the language's vocabulary string followed by " Qt,
// Opus."
QString OpenAICompatibleClient::vocabularyPrompt(const QString& language, const QStringList& words)
{
    return Language::find(language).vocabularyString + QLatin1Char(' ') + words.join(QStringLiteral(", ")) +
           QLatin1Char('.');
}

// Picks the target in order: the model's own host, then nothing for a custom or organisation model
// without one, then one of the two public services. An empty result means nothing may be sent.
std::optional<QUrl> OpenAICompatibleClient::endpoint(const Model& model, bool translate) const
{
    const QString name = translate ? QStringLiteral("translations") : QStringLiteral("transcriptions");
    if (model.hostURL && !model.hostURL->isEmpty()) {
        // The model's own server: its audio and key go nowhere else.
        QUrl url;
        url.setScheme(model.hostScheme.value_or(QStringLiteral("https")));
        // Strict parsing leaves the host empty when the name is malformed, which the check below
        // turns into "no endpoint".
        url.setHost(*model.hostURL, QUrl::StrictMode);
        if (model.hostPort)
            url.setPort(*model.hostPort);
        // Only the last part of a known path is swapped, so a prefix survives:
        // "/proxy/v1/audio/transcriptions" becomes "/proxy/v1/audio/translations" when
        // translating. Any other path, an empty one included, is replaced by the standard one.
        QString path = model.completionPath.value_or(QString());
        if (path.endsWith(QLatin1String("/transcriptions")) || path.endsWith(QLatin1String("/translations")))
            path = path.left(path.lastIndexOf(QLatin1Char('/')) + 1) + name;
        else
            path = QStringLiteral("/v1/audio/") + name;
        url.setPath(path);
        if (!url.isValid() || url.host().isEmpty())
            return std::nullopt;
        return url;
    }
    // A configured endpoint without a host has nowhere safe to go.
    if (model.provider == IntelligenceProvider::custom() || model.isOrgModel)
        return std::nullopt;
    const QString key = model.APIKey.value_or(QString());
    // The provider decides first; the key's prefix counts only when the provider is neither of the
    // two. The prefix must not be empty, because every key starts with an empty string and would
    // be sent to Groq.
    const bool groq = model.provider == IntelligenceProvider::groq() ||
                      (model.provider != IntelligenceProvider::openai() && !m_hosts.groqKeyPrefix.isEmpty() &&
                       key.startsWith(m_hosts.groqKeyPrefix));
    return appendPath(groq ? m_hosts.groqAudioBase : m_hosts.openAIAudioBase, name);
}

QCoro::Task<VoiceModelStageOutput> OpenAICompatibleClient::transcribe(OpenAITranscriptionInput input)
{
    const qint64 start = currentTimeMillis();
    const QString modelID = input.model.modelID.value_or(QString());
    const QString apiKey = input.model.APIKey.value_or(QString());
    const bool translate = input.translateToEnglish;
    // A server of one's own without a key gets no Authorization header at
    // all: some reject an empty bearer token.
    HttpHeaders headers = {{"Content-Type", "multipart/form-data"}};
    if (!apiKey.isEmpty())
        headers.prepend({"Authorization", "Bearer " + apiKey.toUtf8()});
    QString prompt = vocabularyPrompt(input.language, input.vocabulary);
    if (input.prompt)
        prompt += QLatin1Char(' ') + *input.prompt;
    const QString language = providerLanguageCode(input.language);
    const std::optional<QUrl> url = endpoint(input.model, translate);
    if (!url)
        reportAndThrow(
            DomainError(QStringLiteral("InvalidURL"), 0, QStringLiteral("The model has no usable endpoint")));

    VoiceModelStageOutput output;
    const qsizetype total = qsizetype(input.samples.size());
    float timeOffset = 0;
    // The second half of the condition lets empty input through once, so it still makes a request
    // and gets the service's answer or error.
    for (qsizetype begin = 0; begin < total || (total == 0 && begin == 0); begin += kChunkSamples) {
        const qsizetype length = std::min(kChunkSamples, total - begin);
        // Audio that fits one upload is handed on whole, not copied.
        std::vector<float> chunk = length == total ? std::move(input.samples)
                                                   : std::vector<float>(input.samples.begin() + begin,
                                                                        input.samples.begin() + begin + length);
        try {
            auto [text, segments] = co_await transcribeSamples(std::move(chunk), *url, modelID, language, translate,
                                                               input.tokenTimestamps, headers, prompt, timeOffset);
            output.text += text;
            output.segments += segments;
        } catch (const TranscriptionError& error) {
            // Chunks already transcribed are not thrown away: the caller gets
            // them with the failure.
            output.processingTime = currentTimeMillis() - start;
            // Past the first chunk there is finished output to attach; a failure in the first
            // chunk has none and goes out as it is.
            if (begin > 0)
                reportAndThrow(error.withPartialOutput(output));
            reportAndThrow(error);
        }
        // Samples are at 16 kHz, so a chunk of 960000 moves the times of the next one on by 60
        // seconds.
        timeOffset += float(length / 16000);
        if (total == 0)
            break;
    }
    output.processingTime = currentTimeMillis() - start;
    co_return output;
}

// Must be called exactly once for each increment of m_uploading. Only the last upload to end takes
// the callback, and its `sent` alone decides whether the callback runs or is dropped. The member
// is emptied before the call, so one callback cannot run twice.
void OpenAICompatibleClient::audioUploadEnded(bool sent)
{
    if (--m_uploading > 0)
        return;
    // Nothing waits on a transfer that ended before its body went out.
    if (auto then = std::exchange(m_whenUploaded, nullptr); then && sent)
        then();
}

QCoro::Task<std::pair<QString, QList<RecordingSegment>>>
OpenAICompatibleClient::transcribeSamples(std::vector<float> samples, QUrl url, QString modelID, QString language,
                                          bool translate, bool tokenTimestamps, HttpHeaders headers, QString prompt,
                                          float timeOffset)
{
    QElapsedTimer encodeClock;
    encodeClock.start();
    MultipartBody body(MultipartBody::makeBoundary());
    {
        // The frame keeps its parameters while the upload runs: from here on
        // only the body holds the audio.
        const std::optional<QByteArray> wav = encodeWAV16(samples, 16000, 1);
        // Swapping with an empty vector releases the memory at once; clear() would keep the
        // capacity allocated for the whole upload.
        std::vector<float>().swap(samples);
        if (!wav)
            reportAndThrow(
                DomainError(QStringLiteral("WAVEncoding"), 1, QStringLiteral("The audio could not be encoded")));
        logDebug(QStringLiteral("Encoding audio took ") + QString::number(encodeClock.elapsed()) +
                 QStringLiteral("ms"));
        body.addFile(QStringLiteral("file"), QStringLiteral("audio.wav"), "audio/wav", *wav);
    }
    body.addField(QStringLiteral("model"), modelID);
    body.addField(QStringLiteral("prompt"), prompt);
    if (kVerboseJSONModels.contains(modelID))
        body.addField(QStringLiteral("response_format"), QStringLiteral("verbose_json"));
    // Translation always yields English and its endpoint takes neither of these fields. Without a
    // language field the service detects the language itself, which is what "auto" asks for.
    if (!translate) {
        if (language != QLatin1String("auto") && !language.isEmpty())
            body.addField(QStringLiteral("language"), language);
        if (modelID == QLatin1String("whisper-1"))
            body.addField(QStringLiteral("timestamp_granularities[0]"),
                          tokenTimestamps ? QStringLiteral("word") : QStringLiteral("segment"));
    }

    HttpRequest request;
    request.method = "POST";
    request.url = url;
    request.headers = std::move(headers);
    // The boundary is made anew for each body, so the full content type can't be set with the
    // shared headers in transcribe. It is read before finished() consumes the body.
    request.setHeader("Content-Type", body.contentType());
    request.body = std::move(body).finished();

    HttpResponse response;
    logDictationStep("audio sent to the speech engine");
    // Counted until the body went out or the transfer ended, whichever first.
    auto uploading = std::make_shared<bool>(true);
    ++m_uploading;
    request.bodySent = [this, uploading] {
        logDictationStep("audio uploaded");
        if (std::exchange(*uploading, false))
            audioUploadEnded(true);
    };
    // Covers the ways out that never reach bodySent: an answer or error that comes first, or the
    // coroutine being destroyed while it waits. The shared flag lets just one of the two lower the
    // counter. Both hold a plain pointer to the client, which must outlive the transfer.
    struct TransferEnd {
        OpenAICompatibleClient* client;
        std::shared_ptr<bool> uploading;
        ~TransferEnd()
        {
            if (std::exchange(*uploading, false))
                client->audioUploadEnded(false);
        }
    };
    try {
        // Created before the send, so a throw from send() itself is covered too; its scope ends
        // before the handler below runs.
        const TransferEnd transferEnd{this, uploading};
        auto sending = m_http.send(std::move(request));
        response = co_await std::move(sending);
    } catch (const HttpError& error) {
        logDebug(QStringLiteral("Failed to transcribe samples: ") + error.localizedDescription());
        if (error.isTimeout())
            reportAndThrow(TranscriptionError::timeout());
        // The original exception can only be captured here, while its handler is active.
        reportAndThrow(TranscriptionError::network(std::current_exception()));
    }
    logDictationStep("speech engine answered");
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(response.body, &parseError);
    const bool isJSON = parseError.error == QJsonParseError::NoError;
    // The body is parsed before the status is judged because it picks the error: a 401 with a JSON
    // body reports the status, a 502 with an HTML page reports unreadable JSON.
    if (!response.isSuccess()) {
        logErrorMessage(QStringLiteral("Error response code: ") + QString::number(response.status));
        if (isJSON)
            reportAndThrow(TranscriptionError::response(response.status));
        reportAndThrow(TranscriptionError::jsonParsing());
    }
    // Valid JSON is not enough: a top-level array such as "[]" parses but has no fields to read.
    if (!isJSON || !document.isObject())
        reportAndThrow(TranscriptionError::jsonParsing());
    std::pair<QString, QList<RecordingSegment>> result;
    try {
        result = parseAnswer(document.object(), timeOffset);
    } catch (const TranscriptionError& error) {
        logErrorMessage(QStringLiteral("Unusable transcription answer: ") + error.localizedDescription());
        reportAndThrow(error);
    }
    logDebug(QStringLiteral("Transcribed samples took: ") + QString::number(response.elapsedMs) + QStringLiteral("ms"));
    co_return result;
}

// Reads the text, then the segments, then the words, which need the segments to be there already.
// Throws without reporting; transcribeSamples logs and reports.
std::pair<QString, QList<RecordingSegment>> OpenAICompatibleClient::parseAnswer(const QJsonObject& answer,
                                                                                float timeOffset)
{
    // Only a string is a transcript: a number or a boolean is no speech,
    // and an answer without text is a failure the user must hear about.
    const QJsonValue textValue = answer.value(QStringLiteral("text"));
    // A string text wins even if it is empty or an "error" field stands beside it; the error is
    // looked at only when there is no usable text.
    if (!textValue.isString()) {
        if (answer.contains(QStringLiteral("error")))
            throw TranscriptionError::answerError(200, serviceErrorMessage(answer.value(QStringLiteral("error"))));
        throw TranscriptionError::invalidAnswer(textValue.isUndefined() ? QStringLiteral("it has no text")
                                                                        : QStringLiteral("its text is not a string"));
    }
    const QString text = textValue.toString();
    QList<RecordingSegment> segments;
    // A missing or mistyped list reads as an empty array, so an answer with text alone is valid
    // and gives no segments.
    for (const QJsonValue& value : answer.value(QStringLiteral("segments")).toArray()) {
        const QJsonObject object = value.toObject();
        const QJsonValue segmentText = object.value(QStringLiteral("text"));
        if (!segmentText.isString())
            continue; // A segment without a string text carries nothing to keep.
        RecordingSegment segment;
        segment.text = segmentText.toString();
        segment.start = jsonFloat(object.value(QStringLiteral("start"))) + timeOffset;
        segment.end = jsonFloat(object.value(QStringLiteral("end"))) + timeOffset;
        segments.append(segment);
    }
    for (const QJsonValue& value : answer.value(QStringLiteral("words")).toArray()) {
        const QJsonObject object = value.toObject();
        const QJsonValue word = object.value(QStringLiteral("word"));
        if (!word.isString())
            continue;
        const float start = jsonFloat(object.value(QStringLiteral("start"))) + timeOffset;
        const float end = jsonFloat(object.value(QStringLiteral("end"))) + timeOffset;
        // A word belongs to the first segment that holds its middle. With segments 0–4 and 4–8, a
        // word at 3.8–4.4 has its middle at 4.1 and goes to the second; a middle of exactly 4 goes
        // to the first. A word whose middle is in no segment is left out.
        const float middle = (start + end) / 2;
        for (RecordingSegment& segment : segments) {
            if (segment.start <= middle && middle <= segment.end) {
                // The list is created with its first word, so a segment that got none keeps an
                // unset list, not an empty one.
                if (!segment.words)
                    segment.words = std::vector<RecordingWordTiming>();
                segment.words->push_back({word.toString(), start, end});
                break;
            }
        }
    }
    return {text, segments};
}

} // namespace velm
