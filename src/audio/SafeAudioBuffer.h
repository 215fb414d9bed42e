#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace velm {

/// One block of microphone samples as a tap receives it.
struct SafeAudioBuffer {
    std::vector<float> data;
    double sampleRate = 0;
    uint32_t channels = 0;
    uint32_t frameCount = 0;

    /// None (logged) unless channels > 0, sampleRate > 0 and `data` is a
    /// non-empty whole number of frames.
    static std::optional<SafeAudioBuffer> make(std::vector<float> data, uint32_t channels, double sampleRate);
};

} // namespace velm
