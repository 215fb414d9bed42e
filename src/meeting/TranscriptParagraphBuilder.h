#pragma once

#include "transcription/MeetingTranscriptBlockPolicy.h"
#include "transcription/RecordingSegment.h"

#include <optional>
#include <vector>

namespace velm {

/// Turns the meeting's transcript segments into paragraphs for speaker
/// attribution: segments with good word timings are cut into words, which
/// are grouped again at pauses, sentence ends and size limits. Keeps the
/// last result, so an unchanged transcript costs one equality pass. A value
/// owned by the meeting controller; main thread.
struct TranscriptParagraphBuilder {
    std::optional<std::vector<RecordingSegment>> cachedPhrases;
    std::vector<RecordingSegment> cachedParagraphs;
    std::optional<MeetingTranscriptBlockPolicy::Configuration> cachedConfiguration;

    std::vector<RecordingSegment> paragraphs(const std::vector<RecordingSegment>& segments,
                                             const MeetingTranscriptBlockPolicy::Configuration& configuration);
};

} // namespace velm
