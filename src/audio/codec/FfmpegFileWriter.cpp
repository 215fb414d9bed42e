/*
 * Writes a block of interleaved samples to a PCM file in a single pass. The container is guessed
 * from the path, one stream is described from the sample format, and then header, one packet with
 * the data and trailer follow in that order. Each failing step throws CodecFailure, and
 * OutputCloser then closes and frees what was opened.
 */
#include "audio/codec/FfmpegFileWriter.h"

#include "audio/codec/CodecSupport.h"

#include <QFile>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include <cstring>
#include <memory>

namespace velm {

namespace {

struct OutputCloser {
    void operator()(AVFormatContext* c) const
    {
        // Freeing the context does not close the file, so that comes first. The handle is null if
        // the file was never opened or has already been closed at the end of a successful write.
        if (c->pb != nullptr)
            avio_closep(&c->pb);
        avformat_free_context(c);
    }
};

AVCodecID pcmCodec(InterleavedPcm::SampleFormat format)
{
    switch (format) {
    case InterleavedPcm::SampleFormat::int16: return AV_CODEC_ID_PCM_S16LE;
    case InterleavedPcm::SampleFormat::int32: return AV_CODEC_ID_PCM_S32LE;
    case InterleavedPcm::SampleFormat::float32: break;
    }
    // Reached for float32 and for a value outside the enumeration.
    return AV_CODEC_ID_PCM_F32LE;
}

int bytesPerSample(InterleavedPcm::SampleFormat format)
{
    return format == InterleavedPcm::SampleFormat::int16 ? 2 : 4;
}

} // namespace

void writeWithFfmpeg(const InterleavedPcm& pcm, const QString& path)
{
    quietFfmpegLog();
    const QByteArray native = QFile::encodeName(path);
    AVFormatContext* raw = nullptr;
    // With neither format nor name given, FFmpeg chooses the container by the file name alone.
    int result = avformat_alloc_output_context2(&raw, nullptr, nullptr, native.constData());
    if (result < 0 || raw == nullptr)
        throw CodecFailure(QStringLiteral("No audio file type for ") + path, result);
    std::unique_ptr<AVFormatContext, OutputCloser> output(raw);

    AVStream* stream = avformat_new_stream(output.get(), nullptr);
    if (stream == nullptr)
        throw CodecFailure(QStringLiteral("Could not add an audio stream"), -1);
    stream->codecpar->codec_type = AVMEDIA_TYPE_AUDIO;
    stream->codecpar->codec_id = pcmCodec(pcm.format);
    stream->codecpar->sample_rate = pcm.sampleRate;
    av_channel_layout_default(&stream->codecpar->ch_layout, pcm.channels);
    stream->codecpar->bits_per_coded_sample = bytesPerSample(pcm.format) * 8;
    // Size of one frame across all channels: 16-bit stereo gives 2 * 2 = 4 bytes.
    stream->codecpar->block_align = bytesPerSample(pcm.format) * pcm.channels;
    stream->time_base = AVRational{1, pcm.sampleRate};

    result = avio_open(&output->pb, native.constData(), AVIO_FLAG_WRITE);
    if (result < 0)
        throw CodecFailure(QStringLiteral("Could not create ") + path + ": " + ffmpegErrorText(result), result);
    result = avformat_write_header(output.get(), nullptr);
    if (result < 0)
        throw CodecFailure(QStringLiteral("Could not write the header: ") + ffmpegErrorText(result), result);

    // Empty input skips the packet, so the file consists of header and trailer only.
    if (pcm.bytes > 0) {
        AVPacket* packet = av_packet_alloc();
        if (packet == nullptr || av_new_packet(packet, int(pcm.bytes)) < 0) {
            av_packet_free(&packet);
            throw CodecFailure(QStringLiteral("Out of memory"), -1);
        }
        std::memcpy(packet->data, pcm.data, pcm.bytes);
        packet->stream_index = stream->index;
        packet->pts = packet->dts = 0;
        packet->duration = pcm.frames;
        // Writing the header may have replaced the stream's time base with one the container
        // prefers, so the timestamps are converted from frames to whatever is set now.
        av_packet_rescale_ts(packet, AVRational{1, pcm.sampleRate}, stream->time_base);
        result = av_interleaved_write_frame(output.get(), packet);
        av_packet_free(&packet);
        if (result < 0)
            throw CodecFailure(QStringLiteral("Could not write the samples: ") + ffmpegErrorText(result), result);
    }
    result = av_write_trailer(output.get());
    if (result < 0)
        throw CodecFailure(QStringLiteral("Could not finish the file: ") + ffmpegErrorText(result), result);
    // Closed here and not left to OutputCloser, because a deleter could not report an error from
    // the last flush. The call nulls the handle, so it is not closed twice.
    result = avio_closep(&output->pb);
    if (result < 0)
        throw CodecFailure(QStringLiteral("Could not close the file: ") + ffmpegErrorText(result), result);
}

} // namespace velm
