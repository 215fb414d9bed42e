/*
 * Prepares and reads Deepgram's live transcription stream, while the base class owns the socket.
 * openSession() stores the speaker offset and connects with the request from sessionRequest();
 * parseResponse() later applies that offset to the words of each message. closeSession() tells the
 * service that the audio has ended before the socket is closed. Unlike the batch client, the
 * parser is lenient: missing fields fall back to defaults, and messages without a transcript are
 * passed over.
 */
#include "transcription/DeepgramWebSocketManager.h"

#include "transcription/VoiceModelStageOutput.h"
#include "util/Logger.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace velm {

DeepgramWebSocketManager::DeepgramWebSocketManager(CloudSpeechHosts hosts, QObject* parent)
    : BaseWebSocketManager(parent), m_hosts(std::move(hosts))
{
}

// Keeps a prefix of the list, so the order is the priority: the first term that does not fit ends
// the loop, even if a later, shorter one would.
QStringList DeepgramWebSocketManager::cappedKeywords(const QStringList& keywords)
{
    QStringList kept;
    qint64 total = 0;
    for (const QString& term : keywords) {
        // The 10 covers "&keywords=" in front of each term. "café" encodes to "caf%C3%A9", 9
        // characters, and so costs 19. 200 terms of 20 plain letters cost 30 each, 6000 in total,
        // and still all fit.
        const qint64 cost = QUrl::toPercentEncoding(term).size() + 10;
        if (kept.size() >= kMaxKeywords || total + cost > kMaxKeywordCost) {
            logErrorMessage(
                QStringLiteral("[Deepgram] Truncated keywords %1 \u2192 %2 to stay under the request URL limit")
                    .arg(keywords.size())
                    .arg(kept.size()));
            break;
        }
        total += cost;
        kept.append(term);
    }
    return kept;
}

QNetworkRequest DeepgramWebSocketManager::sessionRequest(const QString& apiKey, const QString& language,
                                                         const QStringList& keywords, bool diarize, int channels,
                                                         const QString& model) const
{
    QueryItems items = {{QStringLiteral("encoding"), QStringLiteral("linear16")},
                        {QStringLiteral("sample_rate"), QStringLiteral("16000")},
                        {QStringLiteral("channels"), QString::number(channels)},
                        {QStringLiteral("diarize"), diarize ? QStringLiteral("true") : QStringLiteral("false")},
                        {QStringLiteral("smart_format"), QStringLiteral("true")},
                        {QStringLiteral("interim_results"), QStringLiteral("true")},
                        {QStringLiteral("model"), model},
                        {QStringLiteral("language"), providerLanguageCode(language)}};
    // Mono streams leave the item out; from two channels on, it asks for each channel to be
    // transcribed separately.
    if (channels >= 2)
        items.append({QStringLiteral("multichannel"), QStringLiteral("true")});
    for (const QString& term : cappedKeywords(keywords))
        items.append({QStringLiteral("keywords"), term});
    QNetworkRequest request(withQuery(appendPath(m_hosts.deepgramRealtimeBase, QStringLiteral("/v1/listen")), items));
    // In milliseconds, so one minute.
    request.setTransferTimeout(60'000);
    request.setRawHeader("Authorization", "Token " + apiKey.toUtf8());
    return request;
}

void DeepgramWebSocketManager::openSession(const QString& apiKey, const QString& language, const QStringList& keywords,
                                           bool diarize, int speakerOffset, int channels, const QString& model)
{
    // Set before connecting, so that the first message of the new session is already numbered with
    // it.
    m_speakerOffset = speakerOffset;
    connectTo(sessionRequest(apiKey, language, keywords, diarize, channels, model));
}

// Returns nothing for messages that are not a JSON object or carry no alternatives, such as ones
// without a "channel" object. An alternative with an empty transcript still gives a result, with
// empty text.
std::optional<RealtimeTranscript> DeepgramWebSocketManager::parseResponse(const QByteArray& message)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(message, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonArray alternatives =
        object.value(QStringLiteral("channel")).toObject().value(QStringLiteral("alternatives")).toArray();
    if (alternatives.isEmpty())
        return std::nullopt;
    const QJsonObject first = alternatives.first().toObject();
    RealtimeTranscript result;
    result.text = first.value(QStringLiteral("transcript")).toString();
    for (const QJsonValue& value : first.value(QStringLiteral("words")).toArray()) {
        const QJsonObject word = value.toObject();
        RecordingSegment segment;
        segment.text = word.value(QStringLiteral("punctuated_word")).toString();
        segment.start = float(word.value(QStringLiteral("start")).toDouble());
        segment.end = float(word.value(QStringLiteral("end")).toDouble());
        segment.confidence = float(word.value(QStringLiteral("confidence")).toDouble());
        const QJsonValue speaker = word.value(QStringLiteral("speaker"));
        // A word without a speaker counts as speaker 0. The offset shifts the numbers: with an
        // offset of 2, speaker 1 becomes 3. No extra 1 is added here as in the batch client, so
        // the caller's offset decides where counting starts.
        segment.speaker = (speaker.isDouble() ? speaker.toInt() : 0) + m_speakerOffset;
        result.segments.append(segment);
    }
    // A missing flag reads as false, so the result counts as interim.
    result.isFinal = object.value(QStringLiteral("is_final")).toBool();
    return result;
}

void DeepgramWebSocketManager::closeSession()
{
    // Comes first so that no reconnect is left pending for a session being ended on purpose.
    cancelReconnect();
    if (socket() && isConnected()) {
        // Must go out before closeSocket(), while the connection is still up. It asks Deepgram to
        // finish the audio it has received and send the remaining results.
        socket()->sendTextMessage(QStringLiteral("{\"type\":\"CloseStream\"}"));
        logDebug(QStringLiteral("[Deepgram] Sent CloseStream signal"));
    }
    closeSocket(1.5);
}

} // namespace velm
