#pragma once

#include "diarization/DiarizationResult.h"

#include <cstdint>
#include <map>
#include <vector>

namespace velm {

/// Turns frames of 8 speaker-slot probabilities into speaker turns: a turn
/// runs from the first frame above 0.5 to the first frame not above it, and
/// only turns of at least 0.2 s become segments. Not synchronised.
class NemotronTimelineAccumulator {
public:
    static constexpr float kThreshold = 0.5f;
    static constexpr std::int64_t kMinimumFrames = 20;
    static constexpr std::int64_t kSpeakers = 8;

    /// Throws StreamingDiarizationError::invalidAudio for a malformed chunk,
    /// which then changes nothing.
    void append(const std::vector<float>& probabilities, std::int64_t frameCount, std::int64_t speakerCount);
    void closeAll();
    /// Closed turns and provisional turns of at least 0.2 s, by start then label.
    std::vector<LabeledSegment> segments() const;
    std::vector<LabeledSegment> segments(float clippedTo) const;
    std::int64_t frame() const { return m_frame; }

private:
    std::vector<LabeledSegment> m_closed;
    std::map<std::int64_t, std::int64_t> m_active; ///< slot to start frame
    std::int64_t m_frame = 0;
};

} // namespace velm
