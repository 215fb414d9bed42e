#pragma once

#include "transcription/RecordingSegment.h"

#include <QByteArray>
#include <QJsonObject>
#include <QStringList>

#include <optional>

namespace velm {

/// The request and response formats of the inference service's "/generate"
/// and "/llm-completion". Plain functions; any thread.
namespace K4Requests {

/// The words as a compact JSON array, raw-DEFLATE compressed; none for an
/// empty list or when compression fails.
std::optional<QByteArray> encodeVocabulary(const QStringList& words);

/// The multipart body of "/generate", parts in the service's order: audio,
/// language, enable_word_timestamps, silence_gate_enabled,
/// enable_audio_vocab, vocabulary (when given), llm_prompt (when given).
QByteArray makeGenerateBody(const QByteArray& boundary, const QByteArray& audio, const QString& language,
                            bool silenceGate, bool enableAudioVocab, const std::optional<QByteArray>& vocabulary,
                            const std::optional<QString>& prompt);

/// The language the service is sent: "en-UK" becomes "en", everything else
/// (also "zh-TW") passes unchanged.
QString serviceLanguage(const QString& language);

/// min(60 + seconds of audio / 10, 840) for `sampleCount` samples at 16 kHz.
double generateTimeoutSeconds(qint64 sampleCount);
/// Two regions under one hour of audio, one from an hour on.
int generateAttemptBudget(qint64 sampleCount);

/// One entry per timed word of a response segment, or one for the segment
/// itself when it has no words.
QList<RecordingSegment> segments(const QJsonObject& segment);
/// A segment with "text" (string), "start" and "end" (numbers or booleans); none otherwise.
std::optional<RecordingSegment> timedSegment(const QJsonObject& object);
/// A JSON number, with true and false read as 1 and 0.
std::optional<double> jsonNumber(const QJsonValue& value);

/// The body of "/llm-completion".
QJsonObject languageCompletionBody(const QString& prompt, const std::optional<QString>& system,
                                   std::optional<int> maxTokens);

/// The shortest decimal text that reads back as the same 32-bit float.
QString shortestFloatText(float value);

} // namespace K4Requests

} // namespace velm
