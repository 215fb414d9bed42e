/*
 * Stores PCM frames in one byte vector and cuts, joins and fades them by frame ranges. Times in
 * seconds become frame numbers in framesAt, and sample addresses come from channelStart, so the
 * two layouts differ mainly in offset and stride. Cutting a segment creates an empty buffer and
 * copies into it; fading cuts up to three segments, scales the outer ones and appends them in
 * order. The frame length never exceeds the capacity, and the range checks rely on that.
 */
#include "audio/PcmBuffer.h"

#include "util/Logger.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace velm {

namespace {

constexpr double kLn10 = 2.302585092994046;
// Natural logarithm of 25: over its whole length the exponential fade-out divides the gain by 25,
// from 1.0 to 0.04.
constexpr double kLn25 = 3.2188758248682006;

} // namespace

std::optional<AudioFormat> AudioFormat::standard(double sampleRate, std::uint32_t channels)
{
    // Written as a negated comparison so that NaN, which compares false with everything, is
    // refused too.
    if (!(sampleRate > 0) || !std::isfinite(sampleRate) || channels == 0)
        return std::nullopt;
    return AudioFormat{sampleRate, channels, PcmCommonFormat::float32, false};
}

QString AudioFormat::description() const
{
    // Indexed by the value of PcmCommonFormat, so the order must match the enumerators.
    static const char* const kKinds[] = {"Float32", "Int16", "Int32"};
    return QStringLiteral("<%1 ch, %2 Hz, %3, %4>")
        .arg(channelCount)
        .arg(sampleRate)
        .arg(QLatin1String(kKinds[int(commonFormat)]))
        .arg(interleaved ? QStringLiteral("interleaved") : QStringLiteral("deinterleaved"));
}

// The byte count is computed in size_t from the first factor on, so it cannot wrap at 32 bits. The
// storage starts zeroed and the frame length at 0.
PcmBuffer::PcmBuffer(const AudioFormat& format, std::uint32_t capacity)
    : m_format(format), m_capacity(capacity),
      m_storage(std::size_t(capacity) * format.bytesPerSample() * format.channelCount)
{
}

std::optional<PcmBuffer> PcmBuffer::create(const AudioFormat& format, std::uint32_t frameCapacity)
{
    if (frameCapacity == 0 || format.channelCount == 0 || !(format.sampleRate > 0))
        return std::nullopt;
    return PcmBuffer(format, frameCapacity);
}

void PcmBuffer::setFrameLength(std::uint32_t frames)
{
    m_length = std::min(frames, m_capacity);
}

std::byte* PcmBuffer::channelStart(std::uint32_t channel)
{
    return const_cast<std::byte*>(std::as_const(*this).channelStart(channel));
}

// Interleaved channels start one sample apart, the others one full capacity apart, whatever the
// frame length. With int16 samples and a capacity of 100, channel 1 starts at byte 2 or at byte
// 200. A channel out of range gives null, which the typed accessors pass on.
const std::byte* PcmBuffer::channelStart(std::uint32_t channel) const
{
    if (channel >= m_format.channelCount)
        return nullptr;
    const std::size_t bytes = m_format.bytesPerSample();
    const std::size_t offset = m_format.interleaved ? channel * bytes : std::size_t(channel) * m_capacity * bytes;
    return m_storage.data() + offset;
}

float* PcmBuffer::floatChannelData(std::uint32_t channel)
{
    return hasFloatData() ? reinterpret_cast<float*>(channelStart(channel)) : nullptr;
}

const float* PcmBuffer::floatChannelData(std::uint32_t channel) const
{
    return hasFloatData() ? reinterpret_cast<const float*>(channelStart(channel)) : nullptr;
}

std::int16_t* PcmBuffer::int16ChannelData(std::uint32_t channel)
{
    return m_format.commonFormat == PcmCommonFormat::int16 ? reinterpret_cast<std::int16_t*>(channelStart(channel))
                                                           : nullptr;
}

std::int32_t* PcmBuffer::int32ChannelData(std::uint32_t channel)
{
    return m_format.commonFormat == PcmCommonFormat::int32 ? reinterpret_cast<std::int32_t*>(channelStart(channel))
                                                           : nullptr;
}

std::optional<std::vector<std::vector<float>>> PcmBuffer::channelSamples() const
{
    if (!hasFloatData())
        return std::nullopt;
    std::vector<std::vector<float>> channels(m_format.channelCount, std::vector<float>(m_length));
    for (std::uint32_t c = 0; c < m_format.channelCount; ++c) {
        const float* data = floatChannelData(c);
        for (std::uint32_t j = 0; j < m_length; ++j)
            channels[c][j] = data[std::size_t(j) * stride()];
    }
    return channels;
}

// Rounds down to a whole frame: 0.5 s at 16000 Hz is frame 8000. Negative times and NaN give 0,
// and large values stop at the 32-bit maximum, because converting a double outside the target's
// range is undefined.
std::uint32_t PcmBuffer::framesAt(double seconds) const
{
    const double frames = seconds * m_format.sampleRate;
    if (!(frames > 0))
        return 0;
    return frames >= 4294967295.0 ? 4294967295u : std::uint32_t(frames);
}

std::optional<PcmBuffer> PcmBuffer::extractSegment(double start, double end) const
{
    const std::uint32_t startFrame = framesAt(start);
    std::uint32_t endFrame = framesAt(end);
    if (endFrame == 0)
        endFrame = m_length;
    if (endFrame <= startFrame) {
        logErrorMessage("startSample must be before endSample");
        return std::nullopt;
    }
    // The capacity is the length asked for, while copy takes only frames that exist. From 16000
    // frames at 16000 Hz, the segment 0.5 to 2 s gets a capacity of 24000 and a frame length of
    // 8000.
    auto edited = create(m_format, endFrame - startFrame);
    if (!edited) {
        logErrorMessage("Failed to create edited buffer");
        return std::nullopt;
    }
    if (edited->copy(*this, startFrame, endFrame - startFrame) == 0) {
        logErrorMessage("Failed to write to edited buffer");
        return std::nullopt;
    }
    return edited;
}

std::uint32_t PcmBuffer::copy(const PcmBuffer& source, std::uint32_t startFrame, std::uint32_t frameCount)
{
    if (m_length >= m_capacity) {
        logErrorMessage("AVAudioBuffer copy(from) - no capacity!");
        return 0;
    }
    if (source.m_format != m_format) {
        logErrorMessage("AVAudioBuffer copy(from) - formats must match!");
        return 0;
    }
    const std::uint32_t count = frameCount == 0 ? source.m_length : frameCount;
    const std::uint32_t available = startFrame < source.m_length ? source.m_length - startFrame : 0;
    // The smallest of free room, request and frames left in the source. With 50 free, 80 asked for
    // and 30 left, 30 are copied.
    const std::uint32_t n = std::min({m_capacity - m_length, count, available});
    if (n == 0) {
        logErrorMessage("AVAudioBuffer copy(from) - No frames to copy!");
        return 0;
    }
    // Covers all channels when interleaved, so one memcpy moves whole frames; otherwise it is one
    // sample and each channel block is copied separately.
    const std::size_t frameBytes = m_format.bytesPerFrame();
    if (m_format.interleaved) {
        std::memcpy(channelStart(0) + std::size_t(m_length) * frameBytes,
                    source.channelStart(0) + std::size_t(startFrame) * frameBytes, std::size_t(n) * frameBytes);
    } else {
        for (std::uint32_t c = 0; c < m_format.channelCount; ++c) {
            std::memcpy(channelStart(c) + std::size_t(m_length) * frameBytes,
                        source.channelStart(c) + std::size_t(startFrame) * frameBytes, std::size_t(n) * frameBytes);
        }
    }
    m_length += n;
    return n;
}

void PcmBuffer::append(const PcmBuffer& source, std::uint32_t startFrame, std::uint32_t frameCount)
{
    if (source.m_format != m_format || !hasFloatData())
        return;
    // The sum is taken in 64 bits so that a large startFrame cannot wrap past the check. Unlike in
    // copy, a frameCount of 0 appends nothing here.
    if (std::uint64_t(startFrame) + frameCount > source.m_length || frameCount > m_capacity - m_length)
        return;
    const std::size_t s = stride();
    for (std::uint32_t c = 0; c < (m_format.interleaved ? 1u : m_format.channelCount); ++c) {
        std::memcpy(floatChannelData(c) + std::size_t(m_length) * s, source.floatChannelData(c) + startFrame * s,
                    std::size_t(frameCount) * s * sizeof(float));
    }
    m_length += frameCount;
}

void PcmBuffer::append(const PcmBuffer& source)
{
    append(source, 0, source.m_length);
}

PcmBuffer PcmBuffer::faded(bool linear, double fadeIn, double fadeOut) const
{
    if (!hasFloatData() || !(fadeIn > 0 || fadeOut > 0)) {
        logErrorMessage("Error fading buffer, returning original...");
        return *this;
    }
    const double dt = 1.0 / m_format.sampleRate;
    const double duration = double(m_length) * dt;
    std::optional<PcmBuffer> inPiece = fadeIn > 0 ? extractSegment(0, fadeIn) : std::nullopt;
    std::optional<PcmBuffer> outPiece = fadeOut > 0 ? extractSegment(duration - fadeOut, duration) : std::nullopt;

    // The gain is stepped before it is applied, so the first frame of a fade-out is already below
    // 1.0. The clamp holds the linear fade-in at 1.0: starting from 0.01 with 8000 frames, it gets
    // there after about 7920.
    auto applyGain = [this](PcmBuffer& piece, double gain, auto step) {
        const std::size_t s = stride();
        for (std::uint32_t frame = 0; frame < piece.m_length; ++frame) {
            gain = std::clamp(step(gain), 0.0, 1.0);
            for (std::uint32_t c = 0; c < m_format.channelCount; ++c)
                piece.floatChannelData(c)[frame * s] = float(piece.floatChannelData(c)[frame * s] * gain);
        }
    };
    if (inPiece) {
        applyGain(*inPiece, 0.01, [&](double g) {
            return linear ? g + dt / fadeIn : g * std::exp(kLn10 * dt / fadeIn);
        });
    }
    if (outPiece) {
        applyGain(*outPiece, 1.0, [&](double g) {
            return linear ? g - dt / fadeOut : g * std::exp(-kLn25 * dt / fadeOut);
        });
    }

    PcmBuffer result(m_format, m_capacity);
    if (inPiece)
        result.append(*inPiece);
    // The middle is bounded by the same times that cut the fades, so framesAt gives the same frame
    // on both sides of a seam. When a fade could not be cut, the middle reaches to that end of the
    // buffer and its frames stay unfaded.
    const double middleStart = inPiece ? fadeIn : 0;
    const double middleEnd = outPiece ? duration - fadeOut : duration;
    if (middleEnd > middleStart) {
        if (auto middle = extractSegment(middleStart, middleEnd))
            result.append(*middle);
    }
    if (outPiece)
        result.append(*outPiece);
    return result;
}

std::optional<PcmBuffer> makePCMBuffer(std::span<const float> samples, std::uint32_t channels, double sampleRate)
{
    if (channels < 1 || channels > 8 || !(sampleRate > 0) || samples.empty() || samples.size() < channels) {
        logErrorMessage("Invalid parameters for PCM buffer creation");
        return std::nullopt;
    }
    const auto format = AudioFormat::standard(sampleRate, channels);
    if (!format) {
        logErrorMessage("Failed to create audio format");
        return std::nullopt;
    }
    // An incomplete last frame is dropped: 7 samples in 2 channels make 3 frames.
    const auto frames = std::uint32_t(samples.size() / channels);
    auto buffer = PcmBuffer::create(*format, frames);
    if (!buffer) {
        logErrorMessage("Failed to create PCM buffer");
        return std::nullopt;
    }
    // A new buffer has a frame length of 0, so without this the samples would be stored but not
    // counted.
    buffer->setFrameLength(frames);
    for (std::uint32_t c = 0; c < channels; ++c) {
        float* data = buffer->floatChannelData(c);
        // Separates the interleaved input into channel blocks: in stereo, frame 2 of channel 1 is
        // sample 1 + 2 * 2 = 5.
        for (std::uint32_t k = 0; k < frames; ++k)
            data[k] = samples[c + std::size_t(channels) * k];
    }
    return buffer;
}

} // namespace velm
