#pragma once

#include "transcription/RecordingSegment.h"

#include <QMap>

#include <optional>

namespace velm {

/// What a language detection saw; only the conformer recogniser fills it.
struct LanguageEvidence {
    QMap<QString, float> logProbs;
    QString chosen;
    float chosenProbability = 0;
    bool operator==(const LanguageEvidence&) const = default;
};

/// The result of one transcription run of the voice-model stage.
struct VoiceModelStageOutput {
    QString text;
    QList<RecordingSegment> segments;
    qint64 processingTime = 0; ///< Whole milliseconds the engine took.
    std::optional<LanguageEvidence> languageEvidence;
    bool operator==(const VoiceModelStageOutput&) const = default;
};

/// A voiced range of a clip, in samples.
struct VoicedRange {
    float start = 0;
    float end = 0;
};

/// The language code sent to speech services: "zh-TW" becomes "zh", "en-UK"
/// becomes "en", everything else passes unchanged (exact, case-sensitive).
QString providerLanguageCode(const QString& language);

/// The voiced share of a clip in 0...1; overlapping ranges count twice before the cap.
float speechFraction(const QList<VoicedRange>& ranges, qint64 sampleCount);

/// Whether a short clip holds too little speech to transcribe: false without
/// ranges, true without samples, else a speech fraction below 0.02.
bool isNearlySilent(const std::optional<QList<VoicedRange>>& ranges, qint64 sampleCount);

/// Wall-clock time in whole milliseconds since 1970.
qint64 currentTimeMillis();

} // namespace velm
