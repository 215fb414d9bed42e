/*
 * Builds the request bodies and limits for the two endpoints and reads the pieces of their
 * replies. The functions share no state: each result depends on the arguments alone. Missing or
 * badly typed input is reported as an empty optional or left out of a list, so the caller decides
 * whether it matters.
 */
#include "transcription/K4Requests.h"

#include "util/http/MultipartBody.h"
#include "util/http/RawDeflate.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <charconv>

namespace velm::K4Requests {

// No value means that makeGenerateBody omits the vocabulary part, rather than sending an empty
// one.
std::optional<QByteArray> encodeVocabulary(const QStringList& words)
{
    if (words.isEmpty())
        return std::nullopt;
    return rawDeflate(QJsonDocument(QJsonArray::fromStringList(words)).toJson(QJsonDocument::Compact));
}

QByteArray makeGenerateBody(const QByteArray& boundary, const QByteArray& audio, const QString& language,
                            bool silenceGate, bool enableAudioVocab, const std::optional<QByteArray>& vocabulary,
                            const std::optional<QString>& prompt)
{
    // Form fields are text, so booleans travel as the words "true" and "false".
    const auto flag = [](bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); };
    MultipartBody body(boundary);
    body.addFile(QStringLiteral("audio"), QStringLiteral("audio.ogg"), "audio/ogg", audio);
    body.addField(QStringLiteral("language"), language);
    body.addField(QStringLiteral("enable_word_timestamps"), QStringLiteral("true"));
    body.addField(QStringLiteral("silence_gate_enabled"), flag(silenceGate));
    body.addField(QStringLiteral("enable_audio_vocab"), flag(enableAudioVocab));
    if (vocabulary)
        body.addFile(QStringLiteral("vocabulary"), QStringLiteral("vocab.bin"), "application/octet-stream",
                     *vocabulary);
    if (prompt)
        body.addField(QStringLiteral("llm_prompt"), *prompt);
    return body.finished();
}

QString serviceLanguage(const QString& language)
{
    return language == QLatin1String("en-UK") ? QStringLiteral("en") : language;
}

double generateTimeoutSeconds(qint64 sampleCount)
{
    // Ten minutes is 9,600,000 samples, or 600 s, and gives 60 + 60 = 120 s. The cap of 840 s is
    // reached at 7800 s of audio.
    return std::min(60.0 + double(sampleCount) / 16000.0 / 10.0, 840.0);
}

int generateAttemptBudget(qint64 sampleCount)
{
    // 3600 s times 16,000 samples. Exactly this many samples already gets one attempt, because the
    // comparison is strict.
    constexpr qint64 kOneHourOfSamples = 57'600'000;
    return sampleCount < kOneHourOfSamples ? 2 : 1;
}

// Numbers sent as strings, such as "1.5", are not converted and give no value.
std::optional<double> jsonNumber(const QJsonValue& value)
{
    if (value.isDouble())
        return value.toDouble();
    if (value.isBool())
        return value.toBool() ? 1.0 : 0.0;
    return std::nullopt;
}

std::optional<RecordingSegment> timedSegment(const QJsonObject& object)
{
    const QJsonValue text = object.value(QStringLiteral("text"));
    const std::optional<double> start = jsonNumber(object.value(QStringLiteral("start")));
    const std::optional<double> end = jsonNumber(object.value(QStringLiteral("end")));
    if (!text.isString() || !start || !end)
        return std::nullopt;
    RecordingSegment segment;
    segment.text = text.toString();
    segment.start = float(*start);
    segment.end = float(*end);
    return segment;
}

// The fallback to the segment's own times applies only if the word list is missing or empty. When
// words are present, those without valid text or times are dropped one by one, and if none is
// valid the result is empty.
QList<RecordingSegment> segments(const QJsonObject& segment)
{
    const QJsonValue words = segment.value(QStringLiteral("words"));
    const QJsonArray wordList = words.isArray() ? words.toArray() : QJsonArray();
    QList<RecordingSegment> result;
    if (wordList.isEmpty()) {
        if (std::optional<RecordingSegment> own = timedSegment(segment))
            result.append(*own);
        return result;
    }
    for (const QJsonValue& word : wordList) {
        if (std::optional<RecordingSegment> timed = timedSegment(word.toObject()))
            result.append(*timed);
    }
    return result;
}

QJsonObject languageCompletionBody(const QString& prompt, const std::optional<QString>& system,
                                   std::optional<int> maxTokens)
{
    QJsonObject body;
    // With a system text, the request carries the same content twice: joined in "prompt" and split
    // by role in "messages". A system text that is present but empty still takes this branch.
    if (system) {
        body.insert(QStringLiteral("prompt"), *system + QStringLiteral("\n\n") + prompt);
        body.insert(
            QStringLiteral("messages"),
            QJsonArray{
                QJsonObject{{QStringLiteral("role"), QStringLiteral("system")}, {QStringLiteral("content"), *system}},
                QJsonObject{{QStringLiteral("role"), QStringLiteral("user")}, {QStringLiteral("content"), prompt}}});
    } else {
        body.insert(QStringLiteral("prompt"), prompt);
    }
    if (maxTokens)
        body.insert(QStringLiteral("max_tokens"), *maxTokens);
    return body;
}

QString shortestFloatText(float value)
{
    // The shortest form of a float fits well within 32 characters. to_chars writes no terminating
    // null, so the length is taken from the returned pointer. For example, 0.1f gives "0.1".
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

} // namespace velm::K4Requests
