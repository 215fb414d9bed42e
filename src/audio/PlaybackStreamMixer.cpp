/*
 * Sums several streams into one pending buffer whose first frame is mix position m_emitted. add()
 * places a fragment at its stream's next position, then hands on what lies more than the hold
 * behind the leading stream, once at least a block of it has gathered. end() drops a stream, and
 * the last one to go flushes the rest.
 */
#include "audio/PlaybackStreamMixer.h"

#include <algorithm>

namespace velm {

PlaybackStreamMixer::PlaybackStreamMixer(size_t holdFrames, MixHandler onMix, size_t blockFrames)
    : m_holdFrames(holdFrames), m_onMix(std::move(onMix)), m_blockFrames(std::max<size_t>(blockFrames, 1))
{
}

int64_t PlaybackStreamMixer::add(uint32_t stream, const float* samples, size_t count)
{
    if (count == 0)
        return m_emitted;
    auto found = m_written.find(stream);
    if (found == m_written.end()) {
        // A new stream's first samples are as recent as the leading stream's
        // last ones: they end where it ends, but never before what was handed on.
        int64_t lead = m_emitted;
        for (const auto& [other, position] : m_written)
            lead = std::max(lead, position);
        found = m_written.emplace(stream, std::max(m_emitted, lead - int64_t(count))).first;
    }
    int64_t& position = found->second;
    // A stream that fell behind what was handed on skips forward to it; its offset into the
    // pending mix would otherwise be negative.
    position = std::max(position, m_emitted);
    const size_t offset = size_t(position - m_emitted);
    if (m_pending.size() < offset + count)
        m_pending.resize(offset + count, 0.0f);
    for (size_t i = 0; i < count; ++i)
        m_pending[offset + i] += samples[i];
    const int64_t placedAt = position;
    position += int64_t(count);

    int64_t lead = 0;
    for (const auto& [other, written] : m_written)
        lead = std::max(lead, written);
    // With a hold of 100, a block of 50 and 200 frames handed on, nothing leaves until the lead
    // reaches 350; then frames 200 to 249 go.
    if (lead - int64_t(m_holdFrames) - m_emitted >= int64_t(m_blockFrames))
        emitUpTo(lead - int64_t(m_holdFrames));
    return placedAt;
}

void PlaybackStreamMixer::end(uint32_t stream)
{
    m_written.erase(stream);
    if (m_written.empty())
        emitUpTo(m_emitted + int64_t(m_pending.size()));
}

void PlaybackStreamMixer::emitUpTo(int64_t position)
{
    if (position <= m_emitted)
        return;
    const size_t count = std::min(size_t(position - m_emitted), m_pending.size());
    if (count == 0)
        return;
    std::vector<float> mix(m_pending.begin(), m_pending.begin() + std::ptrdiff_t(count));
    m_pending.erase(m_pending.begin(), m_pending.begin() + std::ptrdiff_t(count));
    m_emitted += int64_t(count);
    if (m_onMix)
        m_onMix(mix);
}

} // namespace velm
