/*
 * Builds a sample block after checking that its size, channels and rate fit together.
 */
#include "audio/SafeAudioBuffer.h"

#include "util/Logger.h"

namespace velm {

std::optional<SafeAudioBuffer> SafeAudioBuffer::make(std::vector<float> data, uint32_t channels, double sampleRate)
{
    // Zero channels are ruled out before the modulo divides by them. With 2 channels, 960 samples
    // pass and 961 do not.
    if (channels == 0 || sampleRate <= 0 || data.empty() || data.size() % channels != 0) {
        logErrorMessage(QStringLiteral("Could not initialize SafeAudioBuffer - %1Hz %2 channels %3 samples")
                            .arg(sampleRate, 0, 'f', 1)
                            .arg(channels)
                            .arg(data.size()));
        return std::nullopt;
    }
    SafeAudioBuffer buffer;
    // Counted before the data is moved away.
    buffer.frameCount = uint32_t(data.size() / channels);
    buffer.data = std::move(data);
    buffer.channels = channels;
    buffer.sampleRate = sampleRate;
    return buffer;
}

} // namespace velm
