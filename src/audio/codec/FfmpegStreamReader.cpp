/*
 * Decodes an audio track on demand, holding only the converted frames the caller has not fetched
 * yet. The constructor opens container, decoder and sample converter; each read then alternates
 * between fill, which decodes until frames are pending, and copying them out. At the end of the
 * file the decoder and then the converter are drained, and the decoded length is checked once.
 * Errors travel inside as CodecFailure and leave read as a returned value. The position lives in
 * State without a lock, so one reader serves one caller at a time.
 */
#include "audio/codec/FfmpegStreamReader.h"

#include "audio/codec/CodecSupport.h"

#include <QFile>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace velm {

// Owns the FFmpeg objects through raw pointers that start as null, which the free functions
// accept. A constructor that throws halfway therefore still releases exactly what it had created.
struct FfmpegStreamReader::State {
    QString path;
    AVFormatContext* format = nullptr;
    AVCodecContext* decoder = nullptr;
    SwrContext* converter = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int streamIndex = -1;
    int channels = 0;
    std::int64_t announced = -1; ///< -1: only an estimate
    // What callers are told. It may be an estimate, or 0 if nothing is known, so the truncation
    // check uses the announced value instead.
    std::int64_t length = 0;
    std::int64_t decodedFrames = 0;
    int skippedPackets = 0;
    bool inputEnded = false;
    bool decoderDrained = false;
    bool finished = false;
    std::vector<float> pending; ///< converted frames not yet handed out
    // Counts floats, not frames, and is thus a multiple of the channel count.
    std::size_t pendingOffset = 0;

    ~State()
    {
        av_frame_free(&frame);
        av_packet_free(&packet);
        swr_free(&converter);
        avcodec_free_context(&decoder);
        avformat_close_input(&format);
    }

    // Appends one frame's samples as interleaved floats; null flushes what the converter still
    // holds.
    void convert(const AVFrame* source)
    {
        const int inSamples = source != nullptr ? source->nb_samples : 0;
        const int capacity = swr_get_out_samples(converter, inSamples) + 16;
        if (capacity <= 0)
            return;
        // Storage is reused once everything has been handed out, which keeps the buffer from
        // growing with the length of the track.
        if (pendingOffset == pending.size()) {
            pending.clear();
            pendingOffset = 0;
        }
        const std::size_t start = pending.size();
        // Grows to the largest possible output, converts in place and then shrinks to the real
        // size. If 1040 stereo frames were reserved and 1024 arrive, 2048 of the 2080 floats stay.
        pending.resize(start + std::size_t(capacity) * std::size_t(channels));
        auto* out = reinterpret_cast<uint8_t*>(pending.data() + start);
        const int converted =
            swr_convert(converter, &out, capacity,
                        source != nullptr ? const_cast<const uint8_t**>(source->extended_data) : nullptr, inSamples);
        if (converted < 0) {
            // Removes the unfilled space before throwing, so it can never be handed out as audio.
            pending.resize(start);
            throw CodecFailure(QStringLiteral("Sample conversion failed: ") + ffmpegErrorText(converted), converted);
        }
        pending.resize(start + std::size_t(converted) * std::size_t(channels));
    }

    void receiveFrames()
    {
        for (;;) {
            const int received = avcodec_receive_frame(decoder, frame);
            if (received == AVERROR(EAGAIN))
                return;
            if (received == AVERROR_EOF) {
                // The decoder reports its end only after it has been sent the null packet, so this
                // differs from merely needing more input.
                decoderDrained = true;
                return;
            }
            if (received < 0) {
                ++skippedPackets;
                writeCodecLog(true,
                              QStringLiteral("Error: Could not decode audio frame: ") + ffmpegErrorText(received));
                return;
            }
            decodedFrames += frame->nb_samples;
            convert(frame);
            av_frame_unref(frame);
        }
    }

    /// Decodes until some converted frames are pending or the track is over.
    void fill()
    {
        // A packet may belong to another stream or produce no frame yet, so one call can read many
        // packets before anything is pending.
        while (pendingOffset == pending.size() && !finished) {
            if (inputEnded) {
                if (!decoderDrained) {
                    avcodec_send_packet(decoder, nullptr);
                    receiveFrames();
                    decoderDrained = true;
                }
                // Must follow the decoder's drain, as the last frames still go through the
                // converter.
                convert(nullptr);
                // Set before the check, so a truncation error is raised once and later calls do
                // not try to decode past the end.
                finished = true;
                checkComplete();
                return;
            }
            const int result = av_read_frame(format, packet);
            if (result == AVERROR_EOF) {
                inputEnded = true;
                continue;
            }
            if (result < 0)
                throw CodecFailure(QStringLiteral("Reading the file failed: ") + ffmpegErrorText(result), result);
            if (packet->stream_index == streamIndex) {
                const int sent = avcodec_send_packet(decoder, packet);
                if (sent < 0 && sent != AVERROR(EAGAIN)) {
                    ++skippedPackets;
                    writeCodecLog(true,
                                  QStringLiteral("Error: Could not decode audio packet: ") + ffmpegErrorText(sent));
                }
                receiveFrames();
            }
            av_packet_unref(packet);
        }
    }

    /// The same end checks as the whole-file decoder: a file that stops well
    /// before its announced length is truncated, not short.
    void checkComplete() const
    {
        if (std::strcmp(format->iformat->name, "wav") == 0 && isTruncatedWavFile(path))
            throw CodecFailure(QStringLiteral("The file ends before its announced length"));
        // At 44100 Hz with 100000 frames announced, 50 ms (2205 frames) outweighs one percent
        // (1000), so 97795 decoded frames are enough and 97794 are not.
        const std::int64_t tolerance = std::max<std::int64_t>(decoder->sample_rate / 20, announced / 100);
        if (announced > 0 && decodedFrames + tolerance < announced)
            throw CodecFailure(QStringLiteral("The file ends before its announced length (%1 of %2 frames)")
                                   .arg(decodedFrames)
                                   .arg(announced));
        if (decodedFrames == 0 && skippedPackets > 0)
            throw CodecFailure(QStringLiteral("No audio could be decoded"));
    }
};

// Each object goes into the state as soon as it exists, so any throw below leaves the cleanup to
// the destructor of State.
FfmpegStreamReader::FfmpegStreamReader(const QString& path) : m_state(std::make_unique<State>())
{
    quietFfmpegLog();
    State& s = *m_state;
    s.path = path;
    const QByteArray native = QFile::encodeName(path);
    int result = avformat_open_input(&s.format, native.constData(), nullptr, nullptr);
    if (result < 0)
        throw CodecFailure(QStringLiteral("Could not open the file: ") + ffmpegErrorText(result), result);
    result = avformat_find_stream_info(s.format, nullptr);
    if (result < 0)
        throw CodecFailure(QStringLiteral("Could not read the file: ") + ffmpegErrorText(result), result);
    const AVCodec* codec = nullptr;
    s.streamIndex = av_find_best_stream(s.format, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (s.streamIndex < 0 || codec == nullptr)
        throw CodecFailure(QStringLiteral("Could not get audio track"), s.streamIndex);
    AVStream* stream = s.format->streams[s.streamIndex];
    for (unsigned i = 0; i < s.format->nb_streams; ++i) {
        if (int(i) != s.streamIndex)
            s.format->streams[i]->discard = AVDISCARD_ALL;
    }
    s.decoder = avcodec_alloc_context3(codec);
    if (s.decoder == nullptr || avcodec_parameters_to_context(s.decoder, stream->codecpar) < 0)
        throw CodecFailure(QStringLiteral("Could not set up the decoder"));
    s.decoder->pkt_timebase = stream->time_base;
    result = avcodec_open2(s.decoder, codec, nullptr);
    if (result < 0)
        throw CodecFailure(QStringLiteral("Could not open the decoder: ") + ffmpegErrorText(result), result);
    // Read after the decoder is open, as opening it can still change the values from the
    // container. The separate error code lets a caller tell an unsupported format from a broken
    // file.
    const int rate = s.decoder->sample_rate;
    s.channels = s.decoder->ch_layout.nb_channels;
    // A header can claim any format; only what real recordings use is set up.
    if (rate <= 0 || s.channels <= 0 || rate > kMediaMaxSampleRate || s.channels > kMediaMaxChannels)
        throw CodecFailure(
            QStringLiteral("The audio track's format is not supported (%1 Hz, %2 channels)").arg(rate).arg(s.channels),
            kMediaUnsupportedFormatCode);

    AVChannelLayout layout{};
    if (s.decoder->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&layout, s.channels);
    else
        av_channel_layout_copy(&layout, &s.decoder->ch_layout);
    // Same rate and layout out: only the sample format becomes interleaved float.
    result = swr_alloc_set_opts2(&s.converter, &layout, AV_SAMPLE_FMT_FLT, rate, &layout, s.decoder->sample_fmt, rate,
                                 0, nullptr);
    // The converter keeps its own copy of the layout, so this one is released before anything can
    // throw.
    av_channel_layout_uninit(&layout);
    if (result < 0 || swr_init(s.converter) < 0)
        throw CodecFailure(QStringLiteral("Could not set up the sample conversion"), result);
    s.packet = av_packet_alloc();
    s.frame = av_frame_alloc();
    if (s.packet == nullptr || s.frame == nullptr)
        throw CodecFailure(QStringLiteral("Not enough memory to decode the file"));

    if (s.format->duration_estimation_method == AVFMT_DURATION_FROM_STREAM && stream->duration > 0)
        s.announced = av_rescale_q(stream->duration, stream->time_base, AVRational{1, rate});
    // The container's overall duration is only a fallback and is in microseconds: 2500000 at 48000
    // Hz gives 120000 frames.
    if (s.announced > 0)
        s.length = s.announced;
    else if (s.format->duration > 0)
        s.length = av_rescale_q(s.format->duration, AVRational{1, AV_TIME_BASE}, AVRational{1, rate});
}

// Defined here because deleting State needs its complete type, which the header only declares.
FfmpegStreamReader::~FfmpegStreamReader() = default;

int FfmpegStreamReader::sampleRate() const
{
    return m_state->decoder->sample_rate;
}

int FfmpegStreamReader::channels() const
{
    return m_state->channels;
}

std::int64_t FfmpegStreamReader::lengthFrames() const
{
    return m_state->length;
}

// Returns fewer frames than requested only at the end of the track, and 0 once nothing is left. A
// request for 4096 frames from a codec with 1024 per frame takes four rounds.
std::size_t FfmpegStreamReader::readFrames(float* out, std::size_t maxFrames)
{
    State& s = *m_state;
    const auto channels = std::size_t(s.channels);
    std::size_t copied = 0;
    while (copied < maxFrames) {
        s.fill();
        const std::size_t available = (s.pending.size() - s.pendingOffset) / channels;
        if (available == 0)
            break;
        const std::size_t n = std::min(available, maxFrames - copied);
        // The output must have room for maxFrames times the channel count, in floats.
        std::memcpy(out + copied * channels, s.pending.data() + s.pendingOffset, n * channels * sizeof(float));
        s.pendingOffset += n * channels;
        copied += n;
    }
    return copied;
}

std::optional<MediaCodecError> FfmpegStreamReader::read(float* out, std::size_t maxFrames, std::size_t& framesRead)
{
    // Stays 0 if reading fails, even when frames were already copied during this call, so the
    // buffer counts as empty then.
    framesRead = 0;
    try {
        framesRead = readFrames(out, maxFrames);
    } catch (const CodecFailure& failure) {
        return MediaCodecError{failure.message, failure.code};
    } catch (const std::bad_alloc&) {
        return MediaCodecError{QStringLiteral("Not enough memory to decode the file"), -1};
    }
    return std::nullopt;
}

} // namespace velm
