/*
 * Decodes a whole audio track into memory in one call. decodeWithFfmpeg opens the container,
 * chooses a track, opens its decoder and then pumps packets through the decoder into a Collector,
 * which resamples each frame and appends it to one interleaved float buffer. At the end of the
 * file first the decoder and then the resampler are drained, and only then is the decoded length
 * compared with the announced one. Failures leave as CodecFailure, and the smart pointers release
 * the FFmpeg objects on the way out.
 */
#include "audio/codec/FfmpegDecoder.h"

#include "audio/codec/CodecSupport.h"

#include <QFile>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <cmath>
#include <cstring>
#include <memory>

namespace velm {

namespace {

// These deleters let unique_ptr own FFmpeg objects. The free functions want the address of a
// pointer so they can null it; here that is the deleter's own parameter.
struct FormatCloser {
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct CodecCloser {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct PacketCloser {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct FrameCloser {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct ResamplerCloser {
    void operator()(SwrContext* s) const { swr_free(&s); }
};

/// Converts decoded frames to the output format and collects them.
class Collector {
public:
    // A requested rate or channel count of zero or less keeps the track's own value.
    Collector(const AVCodecContext& codec, const MediaDecodeOutput& output)
        : m_outRate(output.sampleRate > 0 ? output.sampleRate : codec.sample_rate),
          m_outChannels(output.channels > 0 ? output.channels : codec.ch_layout.nb_channels),
          m_through16Bit(output.through16Bit)
    {
        AVChannelLayout inLayout{};
        // An unspecified layout carries a channel count but no speaker positions, so the default
        // layout for that count stands in for it.
        if (codec.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
            av_channel_layout_default(&inLayout, codec.ch_layout.nb_channels);
        else
            av_channel_layout_copy(&inLayout, &codec.ch_layout);
        AVChannelLayout outLayout{};
        // A native layout is kept only if the caller did not ask for a channel count. Otherwise
        // the output gets the default layout for its count, for example plain stereo for 2.
        if (output.channels > 0 || inLayout.order != AV_CHANNEL_ORDER_NATIVE)
            av_channel_layout_default(&outLayout, m_outChannels);
        else
            av_channel_layout_copy(&outLayout, &inLayout);

        SwrContext* raw = nullptr;
        const int result = swr_alloc_set_opts2(&raw, &outLayout, m_through16Bit ? AV_SAMPLE_FMT_S16 : AV_SAMPLE_FMT_FLT,
                                               m_outRate, &inLayout, codec.sample_fmt, codec.sample_rate, 0, nullptr);
        // Ownership is taken before the result is checked, so the throw below also frees the
        // resampler. The layouts are released before it for the same reason, since a custom layout
        // can own heap memory.
        m_resampler.reset(raw);
        av_channel_layout_uninit(&inLayout);
        av_channel_layout_uninit(&outLayout);
        if (result < 0 || swr_init(m_resampler.get()) < 0)
            throw CodecFailure(QStringLiteral("Could not set up the sample conversion"), result);
    }

    /// Converts one frame, or drains the resampler with null.
    void add(const AVFrame* frame)
    {
        const int inSamples = frame != nullptr ? frame->nb_samples : 0;
        // The estimate covers samples still buffered inside the resampler as well as the new
        // input, so the output of this call fits into the scratch buffer.
        const int capacity = swr_get_out_samples(m_resampler.get(), inSamples) + 16;
        if (capacity <= 0)
            return;
        // Interleaved output uses a single plane, so one pointer is enough. A sample takes 2 bytes
        // as 16-bit and 4 as float.
        m_scratch.resize(std::size_t(capacity) * std::size_t(m_outChannels) * (m_through16Bit ? 2 : 4));
        auto* out = m_scratch.data();
        const int converted =
            swr_convert(m_resampler.get(), &out, capacity,
                        frame != nullptr ? const_cast<const uint8_t**>(frame->extended_data) : nullptr, inSamples);
        if (converted < 0)
            throw CodecFailure(QStringLiteral("Sample conversion failed: ") + ffmpegErrorText(converted), converted);
        // The resampler counts frames, not values: 1000 converted stereo frames append 2000
        // floats.
        const std::size_t count = std::size_t(converted) * std::size_t(m_outChannels);
        const std::size_t start = m_samples.size();
        m_samples.resize(start + count);
        if (m_through16Bit) {
            const auto* pcm = reinterpret_cast<const std::int16_t*>(m_scratch.data());
            // Full positive scale, 32767, becomes exactly 1.0, while -32768 lands just below -1.0.
            for (std::size_t i = 0; i < count; ++i)
                m_samples[start + i] = float(pcm[i]) / 32767.0f;
        } else {
            std::memcpy(&m_samples[start], m_scratch.data(), count * sizeof(float));
        }
    }

    // Moves the samples out, so it has to be the last call on the collector.
    DecodedAudio take() { return DecodedAudio{std::move(m_samples), m_outRate, m_outChannels}; }

private:
    std::unique_ptr<SwrContext, ResamplerCloser> m_resampler;
    int m_outRate;
    int m_outChannels;
    bool m_through16Bit;
    std::vector<uint8_t> m_scratch;
    std::vector<float> m_samples;
};

/// The length the container announces in frames of the track's own rate, or
/// -1 when it is only an estimate (from the bit rate, for example).
std::int64_t announcedFrames(const AVFormatContext& format, const AVStream& stream, int sampleRate)
{
    // A stream without a known duration carries a negative marker value, which the second test
    // also catches.
    if (format.duration_estimation_method != AVFMT_DURATION_FROM_STREAM || stream.duration <= 0)
        return -1;
    // A duration of 2000 in a time base of 1/1000 at 44100 Hz gives 88200 frames.
    return av_rescale_q(stream.duration, stream.time_base, AVRational{1, sampleRate});
}

/// A WAV file whose data chunk announces more bytes than the file holds.
/// FFmpeg reads such a file to its end without complaint.
bool isTruncatedWav(const AVFormatContext& format, const QString& path)
{
    if (format.iformat == nullptr || std::strcmp(format.iformat->name, "wav") != 0)
        return false;
    return isTruncatedWavFile(path);
}

} // namespace

DecodedAudio decodeWithFfmpeg(const QString& path, const MediaDecodeOutput& output)
{
    quietFfmpegLog();
    const QByteArray native = QFile::encodeName(path);
    AVFormatContext* rawFormat = nullptr;
    int result = avformat_open_input(&rawFormat, native.constData(), nullptr, nullptr);
    if (result < 0)
        throw CodecFailure(QStringLiteral("Could not open the file: ") + ffmpegErrorText(result), result);
    std::unique_ptr<AVFormatContext, FormatCloser> format(rawFormat);
    result = avformat_find_stream_info(format.get(), nullptr);
    if (result < 0)
        throw CodecFailure(QStringLiteral("Could not read the file: ") + ffmpegErrorText(result), result);

    const AVCodec* codec = nullptr;
    // FFmpeg ranks the audio streams itself and also returns the matching decoder. The index is
    // negative if there is no audio stream or no decoder for it.
    const int streamIndex = av_find_best_stream(format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (streamIndex < 0 || codec == nullptr)
        throw CodecFailure(QStringLiteral("Could not get audio track"), streamIndex);
    AVStream* stream = format->streams[streamIndex];
    // Lets the demuxer drop packets of other streams, such as video or cover art, early. The read
    // loop still compares the stream index before decoding.
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        if (int(i) != streamIndex)
            format->streams[i]->discard = AVDISCARD_ALL;
    }

    std::unique_ptr<AVCodecContext, CodecCloser> decoder(avcodec_alloc_context3(codec));
    if (!decoder || avcodec_parameters_to_context(decoder.get(), stream->codecpar) < 0)
        throw CodecFailure(QStringLiteral("Could not set up the decoder"));
    decoder->pkt_timebase = stream->time_base;
    result = avcodec_open2(decoder.get(), codec, nullptr);
    if (result < 0)
        throw CodecFailure(QStringLiteral("Could not open the decoder: ") + ffmpegErrorText(result), result);
    if (decoder->sample_rate <= 0 || decoder->ch_layout.nb_channels <= 0)
        throw CodecFailure(QStringLiteral("The audio track has no sample rate or channels"));
    // A header can claim any rate; setting up a resampler for hundreds of
    // megahertz takes seconds and hundreds of megabytes, so only what real
    // recordings use gets that far.
    if (decoder->sample_rate > kMediaMaxSampleRate || decoder->ch_layout.nb_channels > kMediaMaxChannels)
        throw CodecFailure(QStringLiteral("The audio track's format is out of range (%1 Hz, %2 channels)")
                               .arg(decoder->sample_rate)
                               .arg(decoder->ch_layout.nb_channels));

    // Built only after the decoder is open and its format checked, because it takes sample format,
    // rate and layout from the decoder.
    Collector collector(*decoder, output);
    std::unique_ptr<AVPacket, PacketCloser> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, FrameCloser> frame(av_frame_alloc());
    std::int64_t decodedFrames = 0;
    int skippedPackets = 0;

    // One packet can yield no frame or several, so this loops until the decoder wants more input
    // or has nothing left. An undecodable frame ends the round but not the file.
    auto receiveFrames = [&] {
        for (;;) {
            const int received = avcodec_receive_frame(decoder.get(), frame.get());
            if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
                return;
            if (received < 0) {
                // A frame that cannot be decoded is skipped like a bad packet.
                ++skippedPackets;
                writeCodecLog(true,
                              QStringLiteral("Error: Could not decode audio frame: ") + ffmpegErrorText(received));
                return;
            }
            // Counted before resampling, in the track's own rate, so that the total can be
            // compared with the announced length whatever output rate was asked for.
            decodedFrames += frame->nb_samples;
            collector.add(frame.get());
            av_frame_unref(frame.get());
        }
    };

    for (;;) {
        result = av_read_frame(format.get(), packet.get());
        if (result == AVERROR_EOF)
            break;
        // Unlike a bad packet, a read error ends the whole decode, and the samples collected so
        // far are discarded.
        if (result < 0)
            throw CodecFailure(QStringLiteral("Reading the file failed: ") + ffmpegErrorText(result), result);
        if (packet->stream_index == streamIndex) {
            const int sent = avcodec_send_packet(decoder.get(), packet.get());
            if (sent < 0 && sent != AVERROR(EAGAIN)) {
                ++skippedPackets;
                writeCodecLog(true, QStringLiteral("Error: Could not decode audio packet: ") + ffmpegErrorText(sent));
            }
            receiveFrames();
        }
        av_packet_unref(packet.get());
    }
    // The null packet makes the decoder release frames it held back. The resampler is flushed
    // after that, since those frames still have to pass through it.
    avcodec_send_packet(decoder.get(), nullptr);
    receiveFrames();
    collector.add(nullptr);

    if (isTruncatedWav(*format, path))
        throw CodecFailure(QStringLiteral("The file ends before its announced length"));
    const std::int64_t announced = announcedFrames(*format, *stream, decoder->sample_rate);
    // Allows the larger of 50 ms and one percent. With 480000 frames announced at 48000 Hz that is
    // 4800, so 475200 decoded frames pass and 475199 do not. Without an announced length the test
    // is skipped.
    const std::int64_t tolerance = std::max<std::int64_t>(decoder->sample_rate / 20, announced / 100);
    if (announced > 0 && decodedFrames + tolerance < announced) {
        throw CodecFailure(QStringLiteral("The file ends before its announced length (%1 of %2 frames)")
                               .arg(decodedFrames)
                               .arg(announced));
    }
    // Zero frames count as an error only if something was skipped; a track that is simply empty
    // returns no samples.
    if (decodedFrames == 0 && skippedPackets > 0)
        throw CodecFailure(QStringLiteral("No audio could be decoded"));
    return collector.take();
}

} // namespace velm
