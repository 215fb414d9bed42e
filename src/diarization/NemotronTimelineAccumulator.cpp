/*
 * Builds speaker turns from probability frames. append() keeps one open start frame per active
 * slot and moves a turn to the closed list when its slot falls silent, so turns can span chunks.
 * segments() joins closed and open turns without changing them, and closeAll() ends the open ones
 * after the last chunk.
 */
#include "diarization/NemotronTimelineAccumulator.h"

#include "diarization/DiarizationError.h"

#include <algorithm>
#include <cmath>

namespace velm {

namespace timeline_accumulator {
// End is exclusive: frames 120 to 150 of slot 2 become 1.2 s to 1.5 s, label "2".
LabeledSegment turn(std::int64_t start, std::int64_t end, std::int64_t slot)
{
    return {float(start) / 100.0f, float(end) / 100.0f, QString::number(slot)};
}
} // namespace timeline_accumulator

void NemotronTimelineAccumulator::append(const std::vector<float>& probabilities, std::int64_t frameCount,
                                         std::int64_t speakerCount)
{
    // The frame bound is tested first so that 8 * frameCount cannot overflow.
    if (frameCount < 0 || frameCount >= (std::int64_t(1) << 60) || speakerCount != kSpeakers ||
        std::int64_t(probabilities.size()) != kSpeakers * frameCount)
        throw StreamingDiarizationError::invalidAudio();
    for (float value : probabilities)
        if (!std::isfinite(value) || value < 0.0f || value > 1.0f)
            throw StreamingDiarizationError::invalidAudio();
    for (std::int64_t f = 0; f < frameCount; ++f) {
        const std::int64_t absolute = m_frame + f;
        const float* row = probabilities.data() + f * kSpeakers;
        for (auto it = m_active.begin(); it != m_active.end();) {
            if (row[it->first] > kThreshold) {
                ++it;
                continue;
            }
            // A turn opened at frame 100 is kept if it ends at 120, but dropped if it ends at 119.
            if (absolute - it->second >= kMinimumFrames)
                m_closed.push_back(timeline_accumulator::turn(it->second, absolute, it->first));
            it = m_active.erase(it);
        }
        for (std::int64_t slot = 0; slot < kSpeakers; ++slot)
            if (row[slot] > kThreshold && !m_active.contains(slot))
                m_active.emplace(slot, absolute);
    }
    // Moved once after the loop, since the absolute frame numbers are computed from the old value.
    m_frame += frameCount;
}

void NemotronTimelineAccumulator::closeAll()
{
    for (const auto& [slot, start] : m_active)
        if (m_frame - start >= kMinimumFrames)
            m_closed.push_back(timeline_accumulator::turn(start, m_frame, slot));
    m_active.clear();
}

std::vector<LabeledSegment> NemotronTimelineAccumulator::segments() const
{
    std::vector<LabeledSegment> all = m_closed;
    for (const auto& [slot, start] : m_active)
        if (m_frame - start >= kMinimumFrames)
            all.push_back(timeline_accumulator::turn(start, m_frame, slot));
    std::stable_sort(all.begin(), all.end(), [](const LabeledSegment& a, const LabeledSegment& b) {
        if (a.start != b.start)
            return a.start < b.start;
        // Labels are single digits, so text order equals slot order.
        return a.speaker < b.speaker;
    });
    return all;
}

std::vector<LabeledSegment> NemotronTimelineAccumulator::segments(float clippedTo) const
{
    std::vector<LabeledSegment> clipped;
    for (LabeledSegment segment : segments()) {
        // Clipping at 1.25 s turns 1.0 to 1.4 into 1.0 to 1.25, so results can be shorter than 0.2
        // s. Turns starting at or after the limit vanish.
        segment.end = std::min(segment.end, clippedTo);
        if (segment.start < segment.end)
            clipped.push_back(std::move(segment));
    }
    return clipped;
}

} // namespace velm
