#pragma once

#include <cstdint>
#include <span>

namespace velm {

/// Notices when the microphone starts delivering real input after a start:
/// 1600 samples in an unbroken run of buffers that are not mostly exact zeros.
struct LiveInputDetector {
    bool isLive = false;
    int64_t consumedSamples = 0;
    int64_t liveRunSamples = 0;

    static constexpr int64_t kLiveRunSamples = 1600;

    /// True exactly when this call made the input live.
    bool update(std::span<const float> samples)
    {
        if (isLive || samples.empty())
            return false;
        const auto count = int64_t(samples.size());
        consumedSamples += count;
        int64_t zeros = 0;
        for (float sample : samples)
            zeros += sample == 0.0f ? 1 : 0;
        liveRunSamples = count >= 2 * zeros ? liveRunSamples + count : 0;
        isLive = liveRunSamples >= kLiveRunSamples;
        return isLive;
    }
};

} // namespace velm
