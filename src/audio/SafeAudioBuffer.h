#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace velm {

/// One block of microphone samples as a tap receives it.
struct SafeAudioBuffer {
    std::vector<float> data;
    double sampleRate = 0;
    uint32_t channels = 0;
    uint32_t frameCount = 0;
    /// When the first sample was captured, on the SoundCaptureClock (for a
    /// monitor of the output: when it left the loudspeaker); NaN when the
    /// backend cannot tell.
    double capturedAt = std::numeric_limits<double>::quiet_NaN();

    /// None (logged) unless channels > 0, sampleRate > 0 and `data` is a
    /// non-empty whole number of frames.
    static std::optional<SafeAudioBuffer> make(std::vector<float> data, uint32_t channels, double sampleRate);
};

} // namespace velm
