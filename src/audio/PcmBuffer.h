#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace velm {

enum class PcmCommonFormat { float32, int16, int32 };

/// The layout of PCM samples. The standard format is 32-bit float with each
/// channel in its own block (non-interleaved).
struct AudioFormat {
    double sampleRate = 0;
    std::uint32_t channelCount = 0;
    PcmCommonFormat commonFormat = PcmCommonFormat::float32;
    bool interleaved = false;

    /// None for a rate that is not positive or zero channels.
    static std::optional<AudioFormat> standard(double sampleRate, std::uint32_t channels);

    std::uint32_t bytesPerSample() const { return commonFormat == PcmCommonFormat::int16 ? 2 : 4; }
    /// Bytes of one frame in one channel block (all channels when interleaved).
    std::uint32_t bytesPerFrame() const { return bytesPerSample() * (interleaved ? channelCount : 1); }
    QString description() const;
    bool operator==(const AudioFormat&) const = default;
};

/// A block of PCM frames with a fixed capacity, like the platform's PCM
/// buffer: per-channel sample pointers with a stride. A value type; not
/// shared between threads while one of them writes.
class PcmBuffer {
public:
    /// None for a capacity of 0.
    static std::optional<PcmBuffer> create(const AudioFormat& format, std::uint32_t frameCapacity);

    const AudioFormat& format() const { return m_format; }
    std::uint32_t frameCapacity() const { return m_capacity; }
    std::uint32_t frameLength() const { return m_length; }
    void setFrameLength(std::uint32_t frames); ///< At most the capacity.
    /// Samples between consecutive frames of one channel.
    std::uint32_t stride() const { return m_format.interleaved ? m_format.channelCount : 1; }

    /// The first sample of each channel, or null when the buffer holds
    /// another kind of sample.
    float* floatChannelData(std::uint32_t channel);
    const float* floatChannelData(std::uint32_t channel) const;
    std::int16_t* int16ChannelData(std::uint32_t channel);
    std::int32_t* int32ChannelData(std::uint32_t channel);
    bool hasFloatData() const { return m_format.commonFormat == PcmCommonFormat::float32; }

    /// One array of frameLength floats per channel; none without float data.
    std::optional<std::vector<std::vector<float>>> channelSamples() const;

    /// The frames from `start` to `end` seconds (end 0: to the last frame),
    /// as a new buffer of the same format; none (logged) when empty.
    std::optional<PcmBuffer> extractSegment(double start, double end) const;

    /// A copy with faded ends: linear or exponential curves, lengths in
    /// seconds. The buffer unchanged (logged) without float data or fades.
    PcmBuffer faded(bool linear, double fadeIn, double fadeOut) const;

    /// Appends frames of `source` from startFrame (frameCount 0: all) after
    /// this buffer's frames, as many as fit; returns how many (0 logged).
    std::uint32_t copy(const PcmBuffer& source, std::uint32_t startFrame = 0, std::uint32_t frameCount = 0);

    /// Appends exactly that range of float frames, or nothing when formats
    /// differ, the range is outside the source or does not fit.
    void append(const PcmBuffer& source, std::uint32_t startFrame, std::uint32_t frameCount);
    void append(const PcmBuffer& source);

private:
    PcmBuffer(const AudioFormat& format, std::uint32_t capacity);
    std::byte* channelStart(std::uint32_t channel);
    const std::byte* channelStart(std::uint32_t channel) const;
    std::uint32_t framesAt(double seconds) const;

    AudioFormat m_format;
    std::uint32_t m_capacity = 0;
    std::uint32_t m_length = 0;
    std::vector<std::byte> m_storage; // channel blocks one after the other, or one interleaved block
};

/// Wraps samples (interleaved when several channels) in a standard-format
/// buffer; none (logged) for 0 or more than 8 channels, a rate that is not
/// positive, or fewer samples than channels. Any thread.
std::optional<PcmBuffer> makePCMBuffer(std::span<const float> samples, std::uint32_t channels, double sampleRate);

} // namespace velm
