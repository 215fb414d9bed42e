/*
 * Streams audio to a realtime speech service over a WebSocket and turns its JSON replies into
 * transcripts. Audio from both send paths collects in one accumulation buffer and leaves in
 * fixed-size chunks, while commit flushes whatever remains. Incoming control and error messages
 * are consumed by handleMessage; transcript messages are left for parseResponse. When the
 * connection is lost, the unsent remainder moves to the replay buffer before the base class
 * reacts. Opening or closing a session empties the accumulation, so bytes do not leak from one
 * session into the next.
 */
#include "transcription/ElevenLabsWebSocketManager.h"

#include "transcription/ElevenLabsBatchClient.h"
#include "transcription/VoiceModelStageOutput.h"
#include "util/Logger.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace velm {

ElevenLabsWebSocketManager::ElevenLabsWebSocketManager(CloudSpeechHosts hosts, QObject* parent)
    : BaseWebSocketManager(parent), m_hosts(std::move(hosts))
{
}

// Sorts a message type by fixed lists that share no entry, so the order of the tests does not
// affect the result. A type in no list gives none, which handleMessage reads as "not an error".
ElevenLabsWebSocketManager::ErrorClass ElevenLabsWebSocketManager::errorClass(const QString& type)
{
    static const QStringList terminal = {QStringLiteral("auth_error"), QStringLiteral("unaccepted_terms"),
                                         QStringLiteral("quota_exceeded"),
                                         QStringLiteral("session_time_limit_exceeded")};
    static const QStringList transient = {QStringLiteral("transcriber_error"), QStringLiteral("resource_exhausted"),
                                          QStringLiteral("rate_limited"), QStringLiteral("queue_overflow"),
                                          QStringLiteral("error")};
    static const QStringList nonFatal = {QStringLiteral("commit_throttled"),
                                         QStringLiteral("insufficient_audio_activity"), QStringLiteral("input_error"),
                                         QStringLiteral("chunk_size_exceeded")};
    if (terminal.contains(type))
        return ErrorClass::terminal;
    if (transient.contains(type))
        return ErrorClass::transient;
    if (nonFatal.contains(type))
        return ErrorClass::nonFatal;
    return ErrorClass::none;
}

QUrl ElevenLabsWebSocketManager::sessionURL(const QString& token, const QString& modelID,
                                            const std::optional<QString>& language, bool voiceActivityCommits) const
{
    QueryItems items = {
        {QStringLiteral("model_id"), modelID},
        {QStringLiteral("audio_format"), QStringLiteral("pcm_16000")},
        {QStringLiteral("include_timestamps"), QStringLiteral("true")},
        {QStringLiteral("commit_strategy"), voiceActivityCommits ? QStringLiteral("vad") : QStringLiteral("manual")},
        {QStringLiteral("tag_audio_events"), QStringLiteral("false")},
        {QStringLiteral("no_verbatim"), QStringLiteral("true")}};
    // The silence and speech thresholds go along only with the "vad" strategy; with "manual",
    // segments end through commit().
    if (voiceActivityCommits) {
        items.append({QStringLiteral("vad_silence_threshold_secs"), QStringLiteral("1.0")});
        items.append({QStringLiteral("vad_threshold"), QStringLiteral("0.4")});
        items.append({QStringLiteral("min_speech_duration_ms"), QStringLiteral("100")});
        items.append({QStringLiteral("min_silence_duration_ms"), QStringLiteral("100")});
    }
    // Without a language the parameter is left out altogether rather than sent empty.
    if (language)
        items.append({QStringLiteral("language_code"), providerLanguageCode(*language)});
    items.append({QStringLiteral("token"), token});
    return withQuery(appendPath(m_hosts.elevenLabsRealtimeBase, QStringLiteral("/v1/speech-to-text/realtime")), items);
}

void ElevenLabsWebSocketManager::openSession(const QString& token, const QString& modelID,
                                             const std::optional<QString>& language, bool voiceActivityCommits)
{
    // A remainder from an earlier session would otherwise become the start of this session's first
    // chunk.
    m_accumulation.clear();
    logMessage(QStringLiteral("[ElevenLabs] openSession with commit_strategy=") +
               (voiceActivityCommits ? QStringLiteral("vad") : QStringLiteral("manual")));
    QNetworkRequest request(sessionURL(token, modelID, language, voiceActivityCommits));
    request.setTransferTimeout(60'000);
    connectTo(request);
}

bool ElevenLabsWebSocketManager::handleMessage(const QByteArray& message)
{
    const QJsonDocument document = QJsonDocument::fromJson(message);
    // Malformed JSON yields a null document, so it ends here too, together with arrays.
    if (!document.isObject())
        return false;
    const QString type = document.object().value(QStringLiteral("message_type")).toString();
    // Non-fatal diagnostics also count as handled, though they are only logged.
    if (errorClass(type) != ErrorClass::none) {
        handleServerError(type, document.object());
        return true;
    }
    if (type == QLatin1String("session_started")) {
        if (openSessionStart())
            logMessage(QStringLiteral("[ElevenLabs] session_started received \u2014 session ready in %1ms")
                           .arg(currentTimeMillis() - *openSessionStart()));
        // The class overrides handleConnected with an empty body, so readiness is reported from
        // here, once the server has confirmed the session, and not when the socket opens.
        baseHandleConnected();
        return true;
    }
    return false;
}

std::optional<RealtimeTranscript> ElevenLabsWebSocketManager::parseResponse(const QByteArray& message)
{
    // Unparsable input becomes an empty object, whose empty type leads to no result below.
    const QJsonObject object = QJsonDocument::fromJson(message).object();
    const QString type = object.value(QStringLiteral("message_type")).toString();
    RealtimeTranscript result;
    result.text = ElevenLabsBatchClient::cleanTranscriptText(object.value(QStringLiteral("text")).toString());
    // A partial result carries text only: it gets no segments and isFinal is not set.
    if (type == QLatin1String("partial_transcript"))
        return result;
    // Only the timestamped commit is accepted as final; a commit message of another type gives no
    // result.
    if (type != QLatin1String("committed_transcript_with_timestamps"))
        return std::nullopt;
    result.isFinal = true;
    for (const QJsonValue& value : object.value(QStringLiteral("words")).toArray()) {
        const QJsonObject word = value.toObject();
        const QString text = ElevenLabsBatchClient::cleanTranscriptText(word.value(QStringLiteral("text")).toString());
        // Cleaning can empty an item, for example one that is wholly in parentheses, so the
        // emptiness test looks at the cleaned text. Items of other types are dropped as well.
        if (word.value(QStringLiteral("type")).toString() != QLatin1String("word") || text.isEmpty())
            continue;
        RecordingSegment segment;
        segment.text = text;
        segment.start = float(word.value(QStringLiteral("start")).toDouble());
        segment.end = float(word.value(QStringLiteral("end")).toDouble());
        const QJsonValue logprob = word.value(QStringLiteral("logprob"));
        // The log probability is turned back into a probability: 0 gives 1.0 and -0.105 gives
        // about 0.9. A missing or non-numeric value counts as full confidence.
        segment.confidence = logprob.isDouble() ? float(std::exp(logprob.toDouble())) : 1.0f;
        // No speaker is read from the stream, so each segment gets the same one.
        segment.speaker = 0;
        result.segments.append(segment);
    }
    return result;
}

void ElevenLabsWebSocketManager::handleServerError(const QString& type, const QJsonObject& message)
{
    QString detail = message.value(QStringLiteral("message")).toString();
    // With no usable "message" text, the whole JSON object serves as the detail, so the log and
    // the callback still have something to show.
    if (detail.isEmpty())
        detail = QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Indented));
    switch (errorClass(type)) {
    case ErrorClass::terminal:
        logErrorMessage(QStringLiteral("[ElevenLabs] TERMINAL server error '%1' \u2014 closing session, no reconnect. "
                                       "detail: %2")
                            .arg(type, detail));
        if (onTerminalServerError)
            onTerminalServerError(type, detail);
        // The callback has already run by now, so the socket is fetched afresh and tested for
        // null. Cancelling the reconnect before closing keeps a pending one from reviving a
        // session the server has ended.
        cancelReconnect();
        if (QWebSocket* current = socket())
            current->close(QWebSocketProtocol::CloseCodeNormal);
        markDisconnected();
        return;
    case ErrorClass::transient:
        logErrorMessage(
            QStringLiteral("[ElevenLabs] TRANSIENT server error '%1' \u2014 triggering reconnect. detail: %2")
                .arg(type, detail));
        // The remainder is saved first so that it is in the replay buffer when the reconnect
        // begins. The base method is named directly because the override would only repeat this
        // move. Code 0 is passed since no close code came from the socket.
        moveAccumulatedAudioToReplayBuffer();
        BaseWebSocketManager::handleUnexpectedDisconnect(QStringLiteral("server-error:") + type, 0);
        return;
    case ErrorClass::nonFatal:
        logErrorMessage(
            QStringLiteral("[ElevenLabs] server diagnostic '%1' (non-fatal). detail: %2").arg(type, detail));
        return;
    case ErrorClass::none: return;
    }
}

void ElevenLabsWebSocketManager::handleUnexpectedDisconnect(const QString& reason, quint16 code)
{
    moveAccumulatedAudioToReplayBuffer();
    BaseWebSocketManager::handleUnexpectedDisconnect(reason, code);
}

void ElevenLabsWebSocketManager::handleError(const QString& error)
{
    moveAccumulatedAudioToReplayBuffer();
    BaseWebSocketManager::handleError(error);
}

// Rescues only the bytes still short of a full chunk; full chunks have already gone to
// sendChunkData. They are put ahead of the audio already buffered. A second call finds nothing to
// move, so an error followed by a disconnect does not duplicate audio.
void ElevenLabsWebSocketManager::moveAccumulatedAudioToReplayBuffer()
{
    if (m_accumulation.isEmpty())
        return;
    prependToBuffer({m_accumulation});
    m_accumulation.clear();
}

void ElevenLabsWebSocketManager::sendData(const QByteArray& chunk)
{
    accumulateAndSend(chunk);
}

void ElevenLabsWebSocketManager::sendLive(const QByteArray& chunk)
{
    accumulateAndSend(chunk);
}

// Cuts the byte stream regardless of how callers split it. With an empty buffer, 7000 bytes give
// two chunks of 3200 and leave 600 for the next call; exactly 3200 bytes go out at once.
void ElevenLabsWebSocketManager::accumulateAndSend(const QByteArray& bytes)
{
    m_accumulation.append(bytes);
    while (m_accumulation.size() >= kChunkBytes) {
        sendChunkData(m_accumulation.first(kChunkBytes));
        m_accumulation.remove(0, kChunkBytes);
    }
}

void ElevenLabsWebSocketManager::sendChunkData(const QByteArray& chunk)
{
    QWebSocket* current = socket();
    if (!current) {
        logErrorMessage(QStringLiteral("[ElevenLabs] sendChunkData called with nil socket \u2014 chunk not sent"));
        return;
    }
    // JSON text cannot hold raw bytes, hence base64: 3200 bytes become 4268 characters.
    const QJsonObject message{{QStringLiteral("message_type"), QStringLiteral("input_audio_chunk")},
                              {QStringLiteral("audio_base_64"), QString::fromLatin1(chunk.toBase64())}};
    current->sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
}

void ElevenLabsWebSocketManager::commit()
{
    QWebSocket* current = socket();
    // While not connected, the remainder stays in the accumulation and nothing is sent.
    if (!current || !isConnected())
        return;
    // The short remainder must go out before the commit message, or the end of the speech would
    // miss the segment being committed.
    if (!m_accumulation.isEmpty()) {
        sendChunkData(m_accumulation);
        m_accumulation.clear();
    }
    // The commit travels as an audio message with empty audio, and is sent even when there was no
    // remainder.
    const QJsonObject message{{QStringLiteral("message_type"), QStringLiteral("input_audio_chunk")},
                              {QStringLiteral("audio_base_64"), QString()},
                              {QStringLiteral("commit"), true}};
    current->sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
}

void ElevenLabsWebSocketManager::closeSession()
{
    // Reconnecting is ruled out first, then the last audio is committed while the socket is still
    // there. The clear matters when commit returned early and left the remainder in place.
    cancelReconnect();
    commit();
    m_accumulation.clear();
    closeSocket(2.5);
}

} // namespace velm
