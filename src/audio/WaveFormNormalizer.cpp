/*
 * Reduces a buffer of samples to integer bar heights. Non-finite samples are dropped first; then
 * the loudness (RMS) of the rest moves an envelope, and their peak moves a smoothed gain. The
 * amplified samples are spread over the requested bars and scaled by the envelope. Envelope, hold
 * counter, peak history and gain live on between calls under one mutex, so each result depends on
 * earlier buffers. A buffer with no finite sample returns zeros and leaves that state as it was.
 */
#include "audio/WaveFormNormalizer.h"

#include <algorithm>
#include <cmath>

namespace velm {

std::vector<int> WaveFormNormalizer::normalize(std::span<const float> samples, int barCount)
{
    const auto bars = std::size_t(std::max(barCount, 0));
    if (samples.empty())
        return std::vector<int>(bars, 0);
    std::lock_guard lock(m_lock);

    std::vector<float> kept;
    kept.reserve(samples.size());
    for (float s : samples) {
        if (std::isfinite(s))
            kept.push_back(s);
    }
    if (kept.empty())
        return std::vector<int>(bars, 0);

    float sumSquares = 0;
    float peak = 0;
    for (float s : kept) {
        sumSquares += s * s;
        peak = std::max(peak, std::fabs(s));
    }
    const float rms = std::sqrt(sumSquares / float(kept.size()));

    // A loud buffer arms a hold of 15 quiet buffers. The first 14 of them still raise the
    // envelope, and the 15th already lowers it, for example from 1.0 to 0.95.
    if (rms > 0.01f) {
        m_speechHoldCounter = 15;
        m_currentEnvelope = std::min(m_currentEnvelope + 0.3f, 1.0f);
    } else if (m_speechHoldCounter > 0) {
        const bool lastHold = m_speechHoldCounter == 1;
        --m_speechHoldCounter;
        m_currentEnvelope = lastHold ? std::max(m_currentEnvelope - 0.05f, 0.0f)
                                     : std::min(m_currentEnvelope + 0.3f, 1.0f);
    } else {
        m_currentEnvelope = std::max(m_currentEnvelope - 0.05f, 0.0f);
    }

    updateAdaptiveGain(peak);
    for (float& s : kept)
        s *= m_adaptiveGain;

    const std::size_t n = kept.size();
    std::vector<float> values(bars, 0.0f);
    if (n < bars) {
        for (std::size_t v = 0; v < bars; ++v) {
            const float p = bars > 1 ? float(v) * float(n - 1) / float(bars - 1) : 0.0f;
            const std::size_t lo = std::min(std::size_t(std::floor(p)), n - 1);
            const std::size_t hi = std::min(std::size_t(std::ceil(p)), n - 1);
            float value = lo == hi ? kept[lo] : kept[lo] + (p - float(lo)) * (kept[hi] - kept[lo]);
            values[v] = std::isnan(value) ? 0.0f : value;
        }
    } else {
        // Picks single samples instead of averaging: 10 samples for 4 bars give a step of 2.5 and
        // the indices 0, 2, 5 and 7.
        const double step = double(n) / double(bars);
        double position = 0;
        for (std::size_t k = 0; k < bars; ++k) {
            values[k] = kept[std::min(n - 1, std::size_t(position))];
            position += step;
        }
    }

    std::vector<int> result(bars);
    for (std::size_t i = 0; i < bars; ++i) {
        float value = std::isfinite(values[i]) ? std::fabs(values[i]) : 0.0f;
        result[i] = int(std::min(value, 1.0f) * m_currentEnvelope * 100.0f);
    }
    return result;
}

void WaveFormNormalizer::updateAdaptiveGain(float peak)
{
    const bool full = m_recentPeaks.size() >= std::size_t(kPeakHistorySize);
    m_recentPeaks.push_back(peak);
    if (full)
        m_recentPeaks.erase(m_recentPeaks.begin());
    float sum = 0;
    for (float p : m_recentPeaks)
        sum += p;
    const float mean = sum / float(m_recentPeaks.size());
    // Moves a tenth of the way to the target per buffer: a mean peak of 0.1 wants gain 3, so 1.0
    // becomes 1.2. Silence pulls the gain back towards 1.
    const float wanted = mean > 0 ? 0.3f / mean : 1.0f;
    m_adaptiveGain = std::clamp(m_adaptiveGain + (wanted - m_adaptiveGain) * 0.1f, 0.1f, 10.0f);
}

float WaveFormNormalizer::adaptiveGain() const
{
    std::lock_guard lock(m_lock);
    return m_adaptiveGain;
}

float WaveFormNormalizer::currentEnvelope() const
{
    std::lock_guard lock(m_lock);
    return m_currentEnvelope;
}

} // namespace velm
