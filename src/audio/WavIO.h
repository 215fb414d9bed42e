#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace velm {

/// The WAV routines, through the native diarization library's WAV functions:
/// 16-bit PCM files at 16000 Hz mono with a 44-byte header, and reading of
/// common PCM and float WAV files. Any thread; callers serialise writes to one
/// file.
class WavIO {
public:
    static constexpr int kSampleRate = 16000;
    static constexpr int kHeaderBytes = 44;

    /// Creates or truncates the file and writes the samples. False for no
    /// samples, when the file cannot be opened or a write fails.
    static bool write(std::span<const float> samples, const QString& path);

    /// Appends to a file this class wrote (16000 Hz, mono, 16-bit, data at
    /// byte 44), or writes a new one when none exists. Never truncates or
    /// rewrites what the file holds: false with no change when the file is
    /// in another layout or cannot be opened for update.
    static bool append(std::span<const float> samples, const QString& path);

    /// All samples as floats, channels interleaved; none when the file is not
    /// a readable WAV, holds fewer frames than announced, or holds no samples.
    static std::optional<std::vector<float>> readSamples(const QString& path);

    /// The samples of a 16-bit PCM file as they are stored, channels
    /// interleaved; none for any other layout and as `readSamples` says.
    static std::optional<std::vector<std::int16_t>> readPcm16Samples(const QString& path);

    /// Frames the file holds divided by its sample rate; 0 when unreadable.
    static float duration(const QString& path);

    /// x * 32768, clamped to the 16-bit range, rounded half up.
    static std::int16_t toPcm16(float sample);

    struct Format {
        int formatTag = 0; // 1 PCM, 3 float
        int channels = 0;
        int sampleRate = 0;
        int bitsPerSample = 0;
        std::int64_t dataOffset = 0;
        std::int64_t dataBytes = 0;
        std::int64_t frameCount = 0;
    };
    /// The header of a WAV file; none when the file is not one we can read.
    static std::optional<Format> readFormat(const QString& path);
};

} // namespace velm
