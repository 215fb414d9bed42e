#pragma once

#include "transcription/RecordingSegment.h"

#include <QString>

#include <vector>

namespace velm {

/// Marks text whose speaker is not known yet. Never carried forward as the
/// last known speaker; turns carrying it take no part in overlap measures.
inline const QString kIdentifyingSpeakersLabel = QStringLiteral("Identifying speakers");

/// One stretch of transcript said by one speaker.
struct AttributedTranscriptSegment {
    QString speaker;
    QString text;
    float start = 0;
    float end = 0;
    std::vector<RecordingWordTiming> words; ///< empty without word timings
    bool operator==(const AttributedTranscriptSegment&) const = default;
};

/// One speaker turn on the meeting timeline.
struct LiveSpeakerSegment {
    float start = 0;
    float end = 0;
    QString speaker;
    bool operator==(const LiveSpeakerSegment&) const = default;
};

/// One block of the live speaker-labelled transcript.
struct SpeakerTranscriptBlock {
    QString speaker;
    QString text;
    bool operator==(const SpeakerTranscriptBlock&) const = default;
};

} // namespace velm
