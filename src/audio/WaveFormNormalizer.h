#pragma once

#include <mutex>
#include <span>
#include <vector>

namespace velm {

/// Turns each captured buffer into bar heights 0...100 for the live
/// waveform, with an adaptive display gain and a speech envelope that lets
/// the bars sink shortly after the speaker stops. State carries over from one
/// recording to the next.
class WaveFormNormalizer {
public:
    /// Any thread; concurrent calls are serialised.
    std::vector<int> normalize(std::span<const float> samples, int barCount);

    /// For tests and diagnostics. Any thread.
    float adaptiveGain() const;
    float currentEnvelope() const;

    static constexpr int kPeakHistorySize = 100;

private:
    void updateAdaptiveGain(float peak); // lock held

    std::vector<float> m_recentPeaks;
    float m_adaptiveGain = 1.0f;
    float m_currentEnvelope = 0.0f;
    int m_speechHoldCounter = 0;
    mutable std::mutex m_lock;
};

} // namespace velm
