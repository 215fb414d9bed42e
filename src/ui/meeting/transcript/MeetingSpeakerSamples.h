#pragma once

#include "meeting/session/MeetingSession.h"

#include <vector>

namespace velm {

/// One listenable excerpt of a speaker: a block cut to at most 40 words.
struct MeetingSpeakerSample {
    MeetingTranscriptSegment segment;
    double end = 0; ///< Never before the segment's start.
    bool operator==(const MeetingSpeakerSample&) const = default;
};

/// The excerpts of one speaker, longer ones first.
struct MeetingSpeakerSamples {
    qint64 id = 0; ///< The speaker index, never negative.
    std::vector<MeetingSpeakerSample> samples; ///< Never empty.
    bool operator==(const MeetingSpeakerSamples&) const = default;

    static constexpr int kMaxWords = 40;
    static constexpr int kLongSampleWords = 8;

    /// One entry per speaker with an index, ascending, from the blocks in
    /// transcript order and the meeting's duration in seconds. Pure.
    static std::vector<MeetingSpeakerSamples> make(const std::vector<MeetingTranscriptSegment>& segments,
                                                   double duration);
};

} // namespace velm
