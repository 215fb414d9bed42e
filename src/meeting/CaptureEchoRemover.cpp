#include "meeting/CaptureEchoRemover.h"

#include "velmoecho/EchoCanceller.h"

#include <algorithm>
#include <cmath>

namespace velm {

long CaptureEchoRemover::Stream::indexAt(double capturedAt) const
{
    return long(std::lround((capturedAt - anchor.value_or(capturedAt)) * kSampleRate));
}

CaptureEchoRemover::CaptureEchoRemover(velmoecho::EchoCanceller& canceller, long lookAheadSamples)
    : m_canceller(canceller), m_lookAhead(lookAheadSamples), m_skip(canceller.latency())
{
}

std::optional<long> CaptureEchoRemover::referenceOffset() const
{
    if (!m_microphone.anchor || !m_system.anchor)
        return std::nullopt;
    return long(std::lround((*m_microphone.anchor - *m_system.anchor) * kSampleRate)) + m_lookAhead;
}

void CaptureEchoRemover::addReference(const std::vector<float>& samples, double capturedAt)
{
    if (samples.empty() || !std::isfinite(capturedAt))
        return;
    if (!m_system.anchor)
        m_system.anchor = capturedAt;
    const long missing = m_system.indexAt(capturedAt) - m_system.count;
    if (missing > kRepairSamples) {
        // A stretch never arrived: silence keeps what follows at its time.
        // A long one (the system audio switched off for a while) is not
        // stored: what lies outside the kept reference reads as silence.
        if (missing > long(kLongestWaitSamples)) {
            m_reference.clear();
            m_referenceBase = m_system.count + missing;
        } else {
            m_reference.insert(m_reference.end(), std::size_t(missing), 0.0f);
        }
        m_system.count += missing;
    } else if (missing < -kRepairSamples) {
        m_system.anchor = capturedAt - double(m_system.count) / kSampleRate;
    }
    m_reference.insert(m_reference.end(), samples.begin(), samples.end());
    m_system.count += long(samples.size());

    // Keep only what a microphone sample still to come can read.
    const std::optional<long> offset = referenceOffset();
    long keepFrom = m_referenceBase + long(m_reference.size()) - long(4 * kLongestWaitSamples);
    if (offset)
        keepFrom = (m_pending.empty() ? m_microphone.count : m_pending.front().firstIndex) + *offset;
    const long drop = std::clamp(keepFrom - m_referenceBase, 0L, long(m_reference.size()));
    m_reference.erase(m_reference.begin(), m_reference.begin() + drop);
    m_referenceBase += drop;
}

std::vector<CaptureEchoRemover::Cleaned> CaptureEchoRemover::addMicrophone(std::vector<float> samples,
                                                                           double capturedAt)
{
    std::vector<Cleaned> out;
    if (samples.empty() || !std::isfinite(capturedAt))
        return out;
    if (!m_microphone.anchor)
        m_microphone.anchor = capturedAt;
    if (std::labs(m_microphone.indexAt(capturedAt) - m_microphone.count) > kRepairSamples)
        m_microphone.anchor = capturedAt - double(m_microphone.count) / kSampleRate;
    const std::size_t count = samples.size();
    m_pending.push_back(Pending{std::move(samples), capturedAt, m_microphone.count});
    m_microphone.count += long(count);
    m_pendingSamples += count;
    while (cleanFront(false)) {
    }
    handOut(out);
    return out;
}

bool CaptureEchoRemover::cleanFront(bool force)
{
    if (m_pending.empty())
        return false;
    Pending& front = m_pending.front();
    const long count = long(front.samples.size());
    const std::optional<long> offset = referenceOffset();
    const long referenceEnd = m_referenceBase + long(m_reference.size());
    const bool referenceThere = offset && front.firstIndex + *offset + count <= referenceEnd;
    const bool waitedLongEnough = m_microphone.count - (front.firstIndex + count) >= long(kLongestWaitSamples);
    if (!referenceThere && !force && !waitedLongEnough)
        return false;
    std::vector<float> reference(std::size_t(count), 0.0f);
    if (offset) {
        for (long i = 0; i < count; ++i) {
            const long at = front.firstIndex + *offset + i - m_referenceBase;
            if (at >= 0 && at < long(m_reference.size()))
                reference[std::size_t(i)] = m_reference[std::size_t(at)];
        }
    }
    const std::vector<float> cleaned = m_canceller.process(reference, front.samples);
    const std::size_t skipped = std::min(m_skip, cleaned.size());
    m_skip -= skipped;
    m_output.insert(m_output.end(), cleaned.begin() + std::ptrdiff_t(skipped), cleaned.end());
    m_cleaning.emplace_back(std::size_t(count), front.capturedAt);
    m_pendingSamples -= std::size_t(count);
    m_pending.pop_front();
    return true;
}

void CaptureEchoRemover::handOut(std::vector<Cleaned>& out)
{
    while (!m_cleaning.empty() && m_output.size() >= m_cleaning.front().first) {
        const auto [count, capturedAt] = m_cleaning.front();
        m_cleaning.pop_front();
        out.push_back(
            Cleaned{std::vector<float>(m_output.begin(), m_output.begin() + std::ptrdiff_t(count)), capturedAt});
        m_output.erase(m_output.begin(), m_output.begin() + std::ptrdiff_t(count));
    }
}

std::vector<CaptureEchoRemover::Cleaned> CaptureEchoRemover::drain()
{
    std::vector<Cleaned> out;
    while (cleanFront(true)) {
    }
    // Silence pushes the last samples out of the canceller; it then holds
    // its latency of silence, which the next samples push out first.
    if (!m_cleaning.empty()) {
        const std::vector<float> silence(m_canceller.latency(), 0.0f);
        const std::vector<float> tail = m_canceller.process(silence, silence);
        const std::size_t skipped = std::min(m_skip, tail.size());
        m_output.insert(m_output.end(), tail.begin() + std::ptrdiff_t(skipped), tail.end());
    }
    handOut(out);
    m_output.clear();
    m_cleaning.clear();
    m_skip = m_canceller.latency();
    return out;
}

void CaptureEchoRemover::reset()
{
    m_microphone = {};
    m_system = {};
    m_reference.clear();
    m_referenceBase = 0;
    m_pending.clear();
    m_pendingSamples = 0;
}

} // namespace velm
