/*
 * Holds a decoded audio file in memory as interleaved floats, copies it out into PcmBuffers, and
 * writes buffers to new files through the media codec. Copies start at one shared read position;
 * reading the whole file rewinds it first and leaves it at the end, and the channel and trimming
 * methods build on that. When writing, a buffer is interleaved in its own sample format and
 * encoded, and the new file is then opened by decoding it.
 */
#include "audio/AudioFile.h"

#include "audio/MediaCodecModule.h"
#include "audio/MediaDecoder.h"
#include "util/CrashReporter.h"
#include "util/Logger.h"

#include <QFile>
#include <QFileInfo>

#include <cstring>

namespace velm {

namespace {

// Carries the codec's message and code out of writeFile() under a type of its own, so that
// writeToNewFile() can catch write failures and nothing else.
class FileWriteError : public Error {
public:
    FileWriteError(QString message, int code) : m_message(std::move(message)), m_code(code) {}
    QString domain() const override { return QStringLiteral("AudioFileWrite"); }
    int code() const override { return m_code; }
    QString localizedDescription() const override { return m_message; }

private:
    QString m_message;
    int m_code;
};

/// The buffer's frames, interleaved, in its own sample format.
QByteArray interleavedBytes(const PcmBuffer& buffer)
{
    const AudioFormat& f = buffer.format();
    const std::size_t bytes = f.bytesPerSample();
    // Left uninitialized because the loops below fill each byte: every channel of every frame is
    // copied once.
    QByteArray out(qsizetype(std::size_t(buffer.frameLength()) * f.channelCount * bytes), Qt::Uninitialized);
    auto& source = const_cast<PcmBuffer&>(buffer);
    for (std::uint32_t c = 0; c < f.channelCount; ++c) {
        const char* channel =
            f.commonFormat == PcmCommonFormat::float32 ? reinterpret_cast<const char*>(source.floatChannelData(c))
            : f.commonFormat == PcmCommonFormat::int16 ? reinterpret_cast<const char*>(source.int16ChannelData(c))
                                                       : reinterpret_cast<const char*>(source.int32ChannelData(c));
        for (std::uint32_t j = 0; j < buffer.frameLength(); ++j) {
            // In 16-bit stereo, frame 3 of channel 1 lands at byte (3 * 2 + 1) * 2 = 14. The
            // source index is scaled by the stride, since a channel's successive frames may lie
            // apart.
            std::memcpy(out.data() + (std::size_t(j) * f.channelCount + c) * bytes,
                        channel + std::size_t(j) * buffer.stride() * bytes, bytes);
        }
    }
    return out;
}

InterleavedPcm::SampleFormat interleavedFormat(PcmCommonFormat format)
{
    switch (format) {
    case PcmCommonFormat::int16: return InterleavedPcm::SampleFormat::int16;
    case PcmCommonFormat::int32: return InterleavedPcm::SampleFormat::int32;
    case PcmCommonFormat::float32: break;
    }
    return InterleavedPcm::SampleFormat::float32;
}

void writeFile(const PcmBuffer& buffer, const QString& path)
{
    MediaCodecError error;
    MediaCodec* codec = MediaCodecModule::codec(error);
    if (!codec)
        throw FileWriteError(error.message, error.code);
    const AudioFormat& f = buffer.format();
    // Kept in a named variable because pcm is given a bare pointer into it, which must stay valid
    // until the codec returns.
    const QByteArray bytes = interleavedBytes(buffer);
    const InterleavedPcm pcm{bytes.constData(), std::size_t(bytes.size()), buffer.frameLength(),
                             int(f.sampleRate), int(f.channelCount),       interleavedFormat(f.commonFormat)};
    // A result that tests true is a failure; success returns nothing to throw.
    if (auto failure = codec->writeFile(pcm, path))
        throw FileWriteError(failure->message, failure->code);
}

} // namespace

AudioFile::AudioFile(const QString& path) : m_path(path)
{
    DecodedAudio audio = MediaDecoder::decode(path, MediaDecoder::Output{});
    // length() divides the sample count by this format's channel count, so format and samples must
    // come from the same decode.
    m_format = *AudioFormat::standard(audio.sampleRate, std::uint32_t(audio.channels));
    m_frames = std::move(audio.samples);
}

double AudioFile::duration() const
{
    return double(length()) / m_format.sampleRate;
}

bool AudioFile::read(PcmBuffer& buffer)
{
    // Samples are copied as floats with no conversion, so the formats have to be equal.
    if (buffer.format() != m_format)
        return false;
    const std::int64_t room = buffer.frameCapacity() - buffer.frameLength();
    // With room for 600 frames and 250 left in the file, 250 are copied. At the end of the file n
    // is 0 and the call still returns true, so a caller sees the end by the unchanged frame
    // length.
    const std::int64_t n = std::min(room, length() - m_position);
    const std::uint32_t channels = m_format.channelCount;
    for (std::int64_t j = 0; j < n; ++j) {
        for (std::uint32_t c = 0; c < channels; ++c) {
            // In a stereo file at position 10, j = 2 and c = 1 read sample (10 + 2) * 2 + 1 = 25.
            buffer.floatChannelData(c)[std::size_t(buffer.frameLength() + j) * buffer.stride()] =
                m_frames[std::size_t(m_position + j) * channels + c];
        }
    }
    // Raised only after the loop, which uses the old length as its write offset.
    buffer.setFrameLength(buffer.frameLength() + std::uint32_t(n));
    m_position += n;
    return true;
}

std::optional<PcmBuffer> AudioFile::readIntoBuffer()
{
    // Buffers count frames in 32 bits; a longer file would be cut short by the cast below.
    if (length() > std::int64_t(UINT32_MAX))
        return std::nullopt;
    auto buffer = PcmBuffer::create(m_format, std::uint32_t(length()));
    if (!buffer)
        return std::nullopt;
    // Earlier reads or a set position must not shorten the result.
    m_position = 0;
    if (read(*buffer))
        logDebug("Created buffer with format", m_format.description());
    else
        logErrorMessage("Cannot read into buffer", "formats differ");
    return buffer;
}

std::optional<std::vector<std::vector<float>>> AudioFile::readChannelSamples()
{
    auto buffer = readIntoBuffer();
    if (!buffer)
        return std::nullopt;
    return buffer->channelSamples();
}

std::optional<AudioFile> AudioFile::trimmedAndFadedCopy(const QString& path, double start, double end, double fadeIn,
                                                        double fadeOut)
{
    auto input = readIntoBuffer();
    if (!input) {
        logErrorMessage("Error reading into input buffer");
        return std::nullopt;
    }
    auto edited = input->extractSegment(start, end);
    if (!edited) {
        logErrorMessage("Failed to create edited buffer");
        return std::nullopt;
    }
    // Both fade lengths are passed on even if just one is nonzero; with both at 0 the segment is
    // used unchanged.
    PcmBuffer result = (fadeIn != 0 || fadeOut != 0) ? edited->faded(false, fadeIn, fadeOut) : *edited;
    QString target = path;
    const QFileInfo info(path);
    if (info.suffix().toLower() != QLatin1String("caf")) {
        // The suffix and its dot are cut before the new one is added: "take.wav" becomes
        // "take.caf". A name without a suffix is only extended, and "take.CAF" is kept as it is.
        const QString base = info.suffix().isEmpty() ? path : path.left(path.size() - info.suffix().size() - 1);
        target = base + QStringLiteral(".caf");
    }
    try {
        // This call writes the file and then decodes it again, so the try block spans both steps.
        return writeToNewFile(result, target);
    } catch (const std::exception& error) {
        logErrorMessage("Failed to write new file at " + target, localizedDescriptionOf(error));
        return std::nullopt;
    }
}

AudioFile AudioFile::writeToNewFile(const PcmBuffer& buffer, const QString& path)
{
    try {
        writeFile(buffer, path);
    } catch (const FileWriteError& error) {
        // The failure is reported here and rethrown unchanged, so the caller still has to handle
        // it.
        crashReporter().captureError(error);
        throw;
    }
    // Outside the try block, so an error in decoding the new file reaches the caller without a
    // report from here. The returned object holds the samples read back from disk, not the
    // buffer's.
    return AudioFile(path);
}

} // namespace velm
