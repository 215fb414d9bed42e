/*
 * Makes audio files and samples for other tests and takes Ogg files apart again. Speech comes from
 * the external programs espeak-ng and sox, encoded files from the FFmpeg libraries, and Ogg pages
 * and packets from libogg. Files go where the caller's folder or path says, and nothing here
 * deletes them. Failures surface in two ways: a failed program or ASSERT marks the running test as
 * failed, while the encoder and the Ogg reader only return false or an empty result, which the
 * caller has to check.
 */
#include "AudioTestAssets.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <ogg/ogg.h>

#include <cmath>
#include <cstring>

namespace velm::test {

namespace {

const QString kDefaultText = QStringLiteral(
    "The quick brown fox jumps over the lazy dog. Seven people met at the station and walked home together.");

bool run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    // waitForFinished is also false when the program could not start. The exit code means
    // something only after a normal exit, so the status is checked before it.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " failed: " << process.readAllStandardError().toStdString();
        return false;
    }
    return true;
}

} // namespace

QString makeSpeechFile(const QString& folder, const QString& name, int rate, int channels, const QString& text)
{
    // The synthesized speech is kept and reused for later calls with the same name. The text is
    // not part of the file name, so another text in the same folder needs another name.
    const QString spoken = QDir(folder).filePath(QStringLiteral("espeak-%1.wav").arg(name));
    if (!QFile::exists(spoken) && !run("espeak-ng", {"-w", spoken, text.isEmpty() ? kDefaultText : text}))
        return {};
    const QString path = QDir(folder).filePath(name);
    // sox chooses the output format from the extension of the requested name.
    if (!run("sox", {spoken, "-r", QString::number(rate), "-c", QString::number(channels), path}))
        return {};
    return path;
}

std::vector<float> speechSamples(const QString& folder, const QString& text)
{
    const QString spoken = QDir(folder).filePath("speech-samples.wav");
    if (!run("espeak-ng", {"-w", spoken, text.isEmpty() ? kDefaultText : text}))
        return {};
    const QString raw = QDir(folder).filePath("speech-samples.f32");
    // Raw output has no header, so the file is nothing but 32-bit floats, mono at 16 kHz, and can
    // be copied straight into a vector.
    if (!run("sox", {spoken, "-r", "16000", "-c", "1", "-e", "floating-point", "-b", "32", "-t", "raw", raw}))
        return {};
    QFile file(raw);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    // Rounds down to whole samples: 4003 bytes would give 1000 floats, and the copy below then
    // takes 4000 bytes.
    std::vector<float> samples(std::size_t(bytes.size()) / sizeof(float));
    std::memcpy(samples.data(), bytes.constData(), samples.size() * sizeof(float));
    return samples;
}

namespace {

// The encoder opened with the first sample format it accepts, floats first.
// Asking avcodec_open2 works on every FFmpeg; the list of supported formats
// moved from AVCodec::sample_fmts to avcodec_get_supported_config in FFmpeg 8.
AVCodecContext* openEncoder(const AVCodec* codec, int rate, int channels, bool globalHeader)
{
    for (const AVSampleFormat format : {AV_SAMPLE_FMT_FLTP, AV_SAMPLE_FMT_FLT, AV_SAMPLE_FMT_S16P, AV_SAMPLE_FMT_S16,
                                        AV_SAMPLE_FMT_S32P, AV_SAMPLE_FMT_S32}) {
        // Each attempt gets a new context, because one that failed to open is not fit for another
        // try. The caller owns the context that is returned.
        AVCodecContext* encoder = avcodec_alloc_context3(codec);
        av_channel_layout_default(&encoder->ch_layout, channels);
        encoder->sample_rate = rate;
        encoder->sample_fmt = format;
        encoder->bit_rate = 96000;
        // One tick per sample, so timestamps can be plain sample positions.
        encoder->time_base = AVRational{1, rate};
        // Some containers keep the codec setup in their own header. The encoder must know this
        // before it is opened.
        if (globalHeader)
            encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (avcodec_open2(encoder, codec, nullptr) >= 0)
            return encoder;
        avcodec_free_context(&encoder);
    }
    return nullptr;
}

} // namespace

bool encodeWithFfmpeg(const std::vector<float>& samples, int rate, int channels, const QString& codecName,
                      const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    const AVCodec* codec = avcodec_find_encoder_by_name(codecName.toUtf8().constData());
    AVFormatContext* output = nullptr;
    // The container is guessed from the path's extension. On either failure output is still null,
    // so there is nothing to free.
    if (codec == nullptr || avformat_alloc_output_context2(&output, nullptr, nullptr, native.constData()) < 0)
        return false;
    AVStream* stream = avformat_new_stream(output, nullptr);
    // Comes after the container is chosen, since its flags decide where the codec header goes. The
    // stream belongs to output and is freed with it.
    AVCodecContext* encoder = openEncoder(codec, rate, channels, (output->oformat->flags & AVFMT_GLOBALHEADER) != 0);
    bool ok = encoder != nullptr && avcodec_parameters_from_context(stream->codecpar, encoder) >= 0;
    if (encoder == nullptr) {
        avformat_free_context(output);
        return false;
    }
    stream->time_base = encoder->time_base;
    // From here a failure only clears ok. Later steps check it and fall through to the one cleanup
    // at the end, so no return may be added in between.
    ok = ok && avio_open(&output->pb, native.constData(), AVIO_FLAG_WRITE) >= 0 &&
         avformat_write_header(output, nullptr) >= 0;

    SwrContext* converter = nullptr;
    AVChannelLayout layout{};
    av_channel_layout_default(&layout, channels);
    // Rate and layout are equal on both sides, so only the sample format changes and n frames in
    // give n frames out.
    ok = ok &&
         swr_alloc_set_opts2(&converter, &layout, encoder->sample_fmt, rate, &layout, AV_SAMPLE_FMT_FLT, rate, 0,
                             nullptr) >= 0 &&
         swr_init(converter) >= 0;

    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    auto drain = [&] {
        // Ends when the encoder wants more input or is fully flushed; both are negative codes.
        while (avcodec_receive_packet(encoder, packet) >= 0) {
            // Writing the header may have changed the stream's time base. With a muxer that counts
            // milliseconds, 960 at 48000 Hz becomes 20.
            av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
            packet->stream_index = stream->index;
            ok = ok && av_interleaved_write_frame(output, packet) >= 0;
        }
    };
    // Zero means the encoder takes frames of any length, as PCM does; 1024 is then just a chunk
    // size.
    const int frameSize = encoder->frame_size > 0 ? encoder->frame_size : 1024;
    const std::size_t frames = samples.size() / std::size_t(channels);
    for (std::size_t at = 0; ok && at < frames; at += std::size_t(frameSize)) {
        const int n = int(std::min<std::size_t>(std::size_t(frameSize), frames - at));
        // A fixed-size encoder gets a full last frame. With 2500 frames and a size of 1024, the
        // third round holds 452 real frames and 572 of silence; without a fixed size it is 452
        // long.
        frame->nb_samples = encoder->frame_size > 0 ? frameSize : n;
        frame->format = encoder->sample_fmt;
        av_channel_layout_copy(&frame->ch_layout, &encoder->ch_layout);
        frame->sample_rate = rate;
        // The buffer is sized from the sample count, format and layout, so those must be set
        // first. The unref at the end of the round clears them, hence the repeat each time.
        ok = ok && av_frame_get_buffer(frame, 0) >= 0 && av_frame_make_writable(frame) >= 0;
        if (!ok)
            break;
        // Silence goes in first and the conversion overwrites the start, leaving the padding
        // quiet.
        av_samples_set_silence(frame->extended_data, 0, frame->nb_samples, channels, encoder->sample_fmt);
        const uint8_t* in = reinterpret_cast<const uint8_t*>(&samples[at * std::size_t(channels)]);
        ok = swr_convert(converter, frame->extended_data, frame->nb_samples, &in, n) >= 0;
        frame->pts = std::int64_t(at);
        ok = ok && avcodec_send_frame(encoder, frame) >= 0;
        drain();
        av_frame_unref(frame);
    }
    // A null frame tells the encoder that the input is over, and the drain then collects the
    // packets it was holding back.
    avcodec_send_frame(encoder, nullptr);
    drain();
    ok = ok && av_write_trailer(output) >= 0;
    av_channel_layout_uninit(&layout);
    av_frame_free(&frame);
    av_packet_free(&packet);
    swr_free(&converter);
    avcodec_free_context(&encoder);
    // The file handle lives inside output, so it is closed before output is freed. The frees above
    // accept pointers that were never filled.
    avio_closep(&output->pb);
    avformat_free_context(output);
    return ok;
}

std::vector<float> sine(double frequency, double seconds, double amplitude, int rate)
{
    // A fraction of a sample is cut off; half a second at 16000 gives 8000.
    std::vector<float> out(std::size_t(seconds * rate));
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = float(amplitude * std::sin(2 * M_PI * frequency * double(i) / rate));
    return out;
}

// A failed ASSERT leaves only this function, so the caller carries on. The new size is rounded
// down: half of 1001 bytes is 500.
void truncateFile(const QString& path, double fraction)
{
    QFile file(path);
    ASSERT_TRUE(file.exists());
    ASSERT_TRUE(file.resize(qint64(double(file.size()) * fraction)));
}

OggFileInfo inspectOgg(const QString& path)
{
    OggFileInfo info;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return info;
    const QByteArray bytes = file.readAll();
    ogg_sync_state sync;
    ogg_stream_state stream;
    ogg_sync_init(&sync);
    bool streamReady = false;
    // The whole file goes in at once, so the page loop never has to refill and ends when no
    // further page is found. It also ends at the first spot where libogg loses sync.
    char* buffer = ogg_sync_buffer(&sync, long(bytes.size()));
    std::memcpy(buffer, bytes.constData(), std::size_t(bytes.size()));
    ogg_sync_wrote(&sync, long(bytes.size()));
    ogg_page page;
    while (ogg_sync_pageout(&sync, &page) == 1) {
        info.pages.push_back(
            {ogg_page_granulepos(&page), ogg_page_bos(&page) != 0, ogg_page_eos(&page) != 0, ogg_page_serialno(&page)});
        // The stream takes the serial number of the first page. Pages with another serial are
        // still listed, but libogg refuses them below, so packets come from the first stream only.
        if (!streamReady) {
            ogg_stream_init(&stream, ogg_page_serialno(&page));
            streamReady = true;
        }
        ogg_stream_pagein(&stream, &page);
        ogg_packet packet;
        while (ogg_stream_packetout(&stream, &packet) == 1) {
            // The bytes are copied because the packet points into libogg's own memory, which later
            // calls reuse. A packet continued on the next page appears once that page is in.
            info.packets.push_back({std::vector<unsigned char>(packet.packet, packet.packet + packet.bytes),
                                    packet.granulepos, packet.e_o_s != 0});
        }
    }
    if (streamReady)
        ogg_stream_clear(&stream);
    ogg_sync_clear(&sync);
    return info;
}

void writeOggPackets(const QString& path, const std::vector<std::vector<unsigned char>>& packets)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ogg_stream_state stream;
    ogg_stream_init(&stream, 1234);
    for (std::size_t i = 0; i < packets.size(); ++i) {
        ogg_packet packet{};
        // libogg takes a non-const pointer but only copies from it.
        packet.packet = const_cast<unsigned char*>(packets[i].data());
        packet.bytes = long(packets[i].size());
        packet.b_o_s = i == 0;
        packet.e_o_s = i + 1 == packets.size();
        // The first two packets count as headers at position 0; after that each adds 960, so the
        // third packet gets 960 and the fourth 1920.
        packet.granulepos = std::int64_t(i < 2 ? 0 : (i - 1) * 960);
        packet.packetno = std::int64_t(i);
        ogg_stream_packetin(&stream, &packet);
        ogg_page page;
        // Flushing after each packet starts every packet on a new page. The loop is for large
        // ones: a page holds at most 65025 bytes of body, so 70000 bytes need two.
        while (ogg_stream_flush(&stream, &page) != 0) {
            file.write(reinterpret_cast<const char*>(page.header), page.header_len);
            file.write(reinterpret_cast<const char*>(page.body), page.body_len);
        }
    }
    ogg_stream_clear(&stream);
}

} // namespace velm::test
