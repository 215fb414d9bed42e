#include "audio/AudioFile.h"

#include "audio/MediaDecoder.h"
#include "util/CrashReporter.h"
#include "util/Logger.h"

#include <QFile>
#include <QFileInfo>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include <cstring>
#include <memory>

namespace velm {

namespace {

QString ffmpegError(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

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

struct OutputCloser {
    void operator()(AVFormatContext* c) const
    {
        if (c->pb != nullptr)
            avio_closep(&c->pb);
        avformat_free_context(c);
    }
};

AVCodecID pcmCodec(PcmCommonFormat format)
{
    switch (format) {
    case PcmCommonFormat::int16:
        return AV_CODEC_ID_PCM_S16LE;
    case PcmCommonFormat::int32:
        return AV_CODEC_ID_PCM_S32LE;
    case PcmCommonFormat::float32:
        break;
    }
    return AV_CODEC_ID_PCM_F32LE;
}

/// The buffer's frames, interleaved, in its own sample format.
QByteArray interleavedBytes(const PcmBuffer& buffer)
{
    const AudioFormat& f = buffer.format();
    const std::size_t bytes = f.bytesPerSample();
    QByteArray out(qsizetype(std::size_t(buffer.frameLength()) * f.channelCount * bytes), Qt::Uninitialized);
    auto& source = const_cast<PcmBuffer&>(buffer);
    for (std::uint32_t c = 0; c < f.channelCount; ++c) {
        const char* channel = f.commonFormat == PcmCommonFormat::float32
            ? reinterpret_cast<const char*>(source.floatChannelData(c))
            : f.commonFormat == PcmCommonFormat::int16 ? reinterpret_cast<const char*>(source.int16ChannelData(c))
                                                       : reinterpret_cast<const char*>(source.int32ChannelData(c));
        for (std::uint32_t j = 0; j < buffer.frameLength(); ++j) {
            std::memcpy(out.data() + (std::size_t(j) * f.channelCount + c) * bytes,
                        channel + std::size_t(j) * buffer.stride() * bytes, bytes);
        }
    }
    return out;
}

void writeFile(const PcmBuffer& buffer, const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    AVFormatContext* raw = nullptr;
    int result = avformat_alloc_output_context2(&raw, nullptr, nullptr, native.constData());
    if (result < 0 || raw == nullptr)
        throw FileWriteError(QStringLiteral("No audio file type for ") + path, result);
    std::unique_ptr<AVFormatContext, OutputCloser> output(raw);

    const AudioFormat& f = buffer.format();
    AVStream* stream = avformat_new_stream(output.get(), nullptr);
    if (stream == nullptr)
        throw FileWriteError(QStringLiteral("Could not add an audio stream"), -1);
    stream->codecpar->codec_type = AVMEDIA_TYPE_AUDIO;
    stream->codecpar->codec_id = pcmCodec(f.commonFormat);
    stream->codecpar->sample_rate = int(f.sampleRate);
    av_channel_layout_default(&stream->codecpar->ch_layout, int(f.channelCount));
    stream->codecpar->bits_per_coded_sample = int(f.bytesPerSample() * 8);
    stream->codecpar->block_align = int(f.bytesPerSample() * f.channelCount);
    stream->time_base = AVRational{1, int(f.sampleRate)};

    result = avio_open(&output->pb, native.constData(), AVIO_FLAG_WRITE);
    if (result < 0)
        throw FileWriteError(QStringLiteral("Could not create ") + path + ": " + ffmpegError(result), result);
    result = avformat_write_header(output.get(), nullptr);
    if (result < 0)
        throw FileWriteError(QStringLiteral("Could not write the header: ") + ffmpegError(result), result);

    const QByteArray bytes = interleavedBytes(buffer);
    if (!bytes.isEmpty()) {
        AVPacket* packet = av_packet_alloc();
        if (packet == nullptr || av_new_packet(packet, int(bytes.size())) < 0) {
            av_packet_free(&packet);
            throw FileWriteError(QStringLiteral("Out of memory"), -1);
        }
        std::memcpy(packet->data, bytes.constData(), std::size_t(bytes.size()));
        packet->stream_index = stream->index;
        packet->pts = packet->dts = 0;
        packet->duration = buffer.frameLength();
        av_packet_rescale_ts(packet, AVRational{1, int(f.sampleRate)}, stream->time_base);
        result = av_interleaved_write_frame(output.get(), packet);
        av_packet_free(&packet);
        if (result < 0)
            throw FileWriteError(QStringLiteral("Could not write the samples: ") + ffmpegError(result), result);
    }
    result = av_write_trailer(output.get());
    if (result < 0)
        throw FileWriteError(QStringLiteral("Could not finish the file: ") + ffmpegError(result), result);
    result = avio_closep(&output->pb);
    if (result < 0)
        throw FileWriteError(QStringLiteral("Could not close the file: ") + ffmpegError(result), result);
}

} // namespace

AudioFile::AudioFile(const QString& path) : m_path(path)
{
    DecodedAudio audio = MediaDecoder::decode(path, MediaDecoder::Output{});
    m_format = *AudioFormat::standard(audio.sampleRate, std::uint32_t(audio.channels));
    m_frames = std::move(audio.samples);
}

double AudioFile::duration() const
{
    return double(length()) / m_format.sampleRate;
}

bool AudioFile::read(PcmBuffer& buffer)
{
    if (buffer.format() != m_format)
        return false;
    const std::int64_t room = buffer.frameCapacity() - buffer.frameLength();
    const std::int64_t n = std::min(room, length() - m_position);
    const std::uint32_t channels = m_format.channelCount;
    for (std::int64_t j = 0; j < n; ++j) {
        for (std::uint32_t c = 0; c < channels; ++c) {
            buffer.floatChannelData(c)[std::size_t(buffer.frameLength() + j) * buffer.stride()] =
                m_frames[std::size_t(m_position + j) * channels + c];
        }
    }
    buffer.setFrameLength(buffer.frameLength() + std::uint32_t(n));
    m_position += n;
    return true;
}

std::optional<PcmBuffer> AudioFile::readIntoBuffer()
{
    if (length() > std::int64_t(UINT32_MAX))
        return std::nullopt;
    auto buffer = PcmBuffer::create(m_format, std::uint32_t(length()));
    if (!buffer)
        return std::nullopt;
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
    PcmBuffer result = (fadeIn != 0 || fadeOut != 0) ? edited->faded(false, fadeIn, fadeOut) : *edited;
    QString target = path;
    const QFileInfo info(path);
    if (info.suffix().toLower() != QLatin1String("caf")) {
        const QString base = info.suffix().isEmpty() ? path : path.left(path.size() - info.suffix().size() - 1);
        target = base + QStringLiteral(".caf");
    }
    try {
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
        crashReporter().captureError(error);
        throw;
    }
    return AudioFile(path);
}

} // namespace velm
