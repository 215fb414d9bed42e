/*
 * Checks the streaming encoder by taking its files apart, page by page and packet by packet, and
 * by decoding them with the reader, the Opus tools and the library. Input goes in through append,
 * which queues work; flush, waitForAppends or finish has to come before a test looks at the file.
 * Audio is cut into frames of 320 samples at 16 kHz, and each advances the granule by 960, because
 * granules count at 48 kHz. The later tests replace the write call to play a full or broken disk:
 * a full one makes the encoder hold pages and try again, another error ends the stream.
 */
#include "AudioTestAssets.h"
#include "support/TempDir.h"

#include "audio/OggOpusReader.h"
#include "audio/OpusOggStreamEncoder.h"
#include "audio/WavIO.h"

#include <QCoroTask>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <opus/opus.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <complex>
#include <csignal>
#include <cstring>

#include <sys/resource.h>
#include <unistd.h>

using namespace velm;
using velm::test::inspectOgg;

namespace {

// A sine of amplitude 0.3, in spite of the name. It depends on the index alone, so two calls agree
// as far as the shorter one goes.
std::vector<float> ramp(std::size_t n)
{
    std::vector<float> out(n);
    for (std::size_t i = 0; i < n; ++i)
        out[i] = float(0.3 * std::sin(double(i) * 0.05));
    return out;
}

// Takes off the two header packets. The silent end frame stays in the count.
int audioPackets(const velm::test::OggFileInfo& info)
{
    return int(info.packets.size()) - 2;
}

/// How far the decoded speech lies from what was spoken: the log-spectral
/// distance (dB) and the segmental signal-to-noise ratio (dB), averaged over
/// the 20 ms frames that hold speech (above -50 dBFS).
struct Likeness {
    double spectralDistance = 0;
    double segmentalSnr = 0;
};

// Both signals must already be aligned, since frames are compared at equal positions. The longer
// one's tail is ignored.
Likeness likeness(const std::vector<float>& spoken, const std::vector<float>& heard)
{
    // 20 ms at 16 kHz.
    constexpr std::size_t kFrame = 320;
    // 512 / 2 + 1 bins run from zero to half the sample rate. A frame has only 320 samples; the
    // rest of the transform counts as zeros and needs no terms in the sum.
    constexpr int kBins = 257; // of a 512-point transform
    // A Hann window and the transform's factors, once.
    std::vector<std::complex<double>> factors(std::size_t(kBins) * kFrame);
    // Window and rotation are multiplied into one table of 257 x 320 factors, so a frame's
    // spectrum costs only multiplications and no sines.
    for (int bin = 0; bin < kBins; ++bin)
        for (std::size_t k = 0; k < kFrame; ++k)
            factors[std::size_t(bin) * kFrame + k] =
                (0.5 - 0.5 * std::cos(2 * M_PI * (double(k) + 0.5) / double(kFrame))) *
                std::polar(1.0, -2 * M_PI * bin * double(k) / 512);
    // A plain sum for each bin instead of a fast transform; it returns power, the squared
    // magnitude.
    const auto spectrum = [&factors](const float* samples) {
        std::vector<double> power(kBins);
        for (int bin = 0; bin < kBins; ++bin) {
            std::complex<double> sum;
            const std::complex<double>* row = &factors[std::size_t(bin) * kFrame];
            for (std::size_t k = 0; k < kFrame; ++k)
                sum += row[k] * double(samples[k]);
            power[std::size_t(bin)] = std::norm(sum);
        }
        return power;
    };
    Likeness total;
    int frames = 0;
    // Only whole frames that both signals hold.
    for (std::size_t at = 0; at + kFrame <= std::min(spoken.size(), heard.size()); at += kFrame) {
        double energy = 0;
        double noise = 0;
        for (std::size_t k = at; k < at + kFrame; ++k) {
            energy += double(spoken[k]) * double(spoken[k]);
            noise += (double(heard[k]) - double(spoken[k])) * (double(heard[k]) - double(spoken[k]));
        }
        // The mean square of the spoken frame decides, whatever was heard. The tiny addend keeps
        // digital silence from taking the logarithm of zero, and pauses, where any noise would
        // outweigh the signal, stay out of the averages.
        if (10 * std::log10(energy / double(kFrame) + 1e-12) < -50)
            continue;
        const std::vector<double> a = spectrum(&spoken[at]);
        const std::vector<double> b = spectrum(&heard[at]);
        double squares = 0;
        for (int bin = 0; bin < kBins; ++bin) {
            // The floor of 1e-8 keeps empty bins finite, so differences far below hearing level do
            // not dominate the distance.
            const double step =
                10 * std::log10(a[std::size_t(bin)] + 1e-8) - 10 * std::log10(b[std::size_t(bin)] + 1e-8);
            squares += step * step;
        }
        // The root mean square over the bins of one frame; averaging over frames comes last.
        total.spectralDistance += std::sqrt(squares / kBins);
        // The addend keeps a frame that came back exactly equal from dividing by zero.
        total.segmentalSnr += 10 * std::log10(energy / (noise + 1e-12));
        ++frames;
    }
    // With no speech at all both figures stay 0, which would look like a perfect distance. The
    // caller therefore asserts that the reference's distance is above 0.
    if (frames > 0) {
        total.spectralDistance /= frames;
        total.segmentalSnr /= frames;
    }
    return total;
}

/// The speech through the library's encoder at its default effort and back,
/// aligned with what went in.
std::vector<float> throughDefaultEncoder(const std::vector<float>& speech)
{
    int error = OPUS_OK;
    // Apart from rate, channel and application nothing is set, so the library's own default effort
    // applies.
    OpusEncoder* encoder = opus_encoder_create(16000, 1, OPUS_APPLICATION_VOIP, &error);
    OpusDecoder* decoder = opus_decoder_create(16000, 1, &error);
    opus_int32 lookahead = 0;
    // The codec's output lags by this many samples; they are cut off the front at the end.
    opus_encoder_ctl(encoder, OPUS_GET_LOOKAHEAD(&lookahead));
    std::vector<float> heard;
    std::vector<float> frame(320);
    unsigned char packet[4000];
    // A last partial frame is left out, which likeness tolerates because it stops at the shorter
    // signal.
    for (std::size_t at = 0; at + 320 <= speech.size(); at += 320) {
        const int bytes = opus_encode_float(encoder, &speech[at], 320, packet, sizeof packet);
        // opus_encode_float returns a negative number on failure. Such a packet is not decoded and
        // adds no samples.
        const int decoded = bytes > 0 ? opus_decode_float(decoder, packet, bytes, frame.data(), 320, 0) : 0;
        heard.insert(heard.end(), frame.begin(), frame.begin() + std::max(decoded, 0));
    }
    opus_encoder_destroy(encoder);
    opus_decoder_destroy(decoder);
    // Removes the delay so that sample i of the result belongs to sample i of the speech. The
    // bound keeps the erase inside a result shorter than the delay.
    heard.erase(heard.begin(), heard.begin() + std::min<std::ptrdiff_t>(lookahead, std::ptrdiff_t(heard.size())));
    return heard;
}

} // namespace

TEST(OpusOggStreamEncoderTest, EmptyStreamHasHeadersAndOneSilentEndPage)
{
    velm::test::TempDir dir;
    const QString path = dir.filePath("empty.ogg");
    OpusOggStreamEncoder encoder(16000, path);
    EXPECT_EQ(encoder.finish(), path);

    const auto info = inspectOgg(path);
    // One page for each header and one for the audio, here just the end frame.
    ASSERT_EQ(info.pages.size(), 3u);
    EXPECT_TRUE(info.pages[0].bos);
    EXPECT_EQ(info.pages[0].granule, 0);
    EXPECT_EQ(info.pages[1].granule, 0);
    // One frame of 20 ms at 48 kHz is 960. Header pages carry 0.
    EXPECT_EQ(info.pages[2].granule, 960);
    EXPECT_TRUE(info.pages[2].eos);
    EXPECT_GE(info.pages[0].serial, 1);
    ASSERT_EQ(info.packets.size(), 3u);

    const unsigned char head[19] = {'O',  'p',  'u',  's',  'H', 'e', 'a', 'd', 1, 1,
                                    0x38, 0x01, 0x80, 0x3e, 0,   0,   0,   0,   0};
    EXPECT_EQ(info.packets[0].data, std::vector<unsigned char>(head, head + 19));
    const char tags[] = "OpusTags\x0c\0\0\0velmorandine\0\0\0\0";
    // 28 is the length without the zero that C++ adds to the end of a literal; the four zeros
    // before it belong to the packet.
    EXPECT_EQ(info.packets[1].data, std::vector<unsigned char>(tags, tags + 28));
    EXPECT_TRUE(info.packets[2].eos);
}

TEST(OpusOggStreamEncoderTest, FinalGranuleCountsPaddingAndTheEndFrame)
{
    struct Case {
        std::size_t samples;
        int packets; // audio packets including the end frame
        std::int64_t finalGranule;
    };
    // 1000 samples take four frames, the last one padded, plus the end frame: 5 packets and 5 x
    // 960 = 4800. 640 samples fill two frames exactly and get no padding frame, so 3 packets and
    // 2880.
    for (const Case& c : {Case{1000, 5, 4800}, Case{640, 3, 2880}, Case{320, 2, 1920}, Case{16000, 51, 48960}}) {
        velm::test::TempDir dir;
        const QString path = dir.filePath("a.ogg");
        OpusOggStreamEncoder encoder(16000, path);
        encoder.append(ramp(c.samples));
        encoder.finish();
        const auto info = inspectOgg(path);
        EXPECT_EQ(audioPackets(info), c.packets) << c.samples;
        EXPECT_EQ(info.pages.back().granule, c.finalGranule) << c.samples;
        EXPECT_TRUE(info.pages.back().eos);
        // Audio packet n carries granule n x 960 where it ends a page.
        for (std::size_t i = 2; i < info.packets.size(); ++i) {
            // Packets 0 and 1 are headers, so index i is audio packet i - 1. A packet that does
            // not end a page has a negative granule and is passed over.
            if (info.packets[i].granule >= 0) {
                EXPECT_EQ(info.packets[i].granule, std::int64_t(i - 1) * 960);
            }
        }
    }
}

TEST(OpusOggStreamEncoderTest, OddSizedAppendsGiveTheSamePackets)
{
    velm::test::TempDir dir;
    const auto samples = ramp(16000);
    OpusOggStreamEncoder whole(16000, dir.filePath("whole.ogg"));
    whole.append(samples);
    whole.finish();
    OpusOggStreamEncoder pieces(16000, dir.filePath("pieces.ogg"));
    // 100 does not divide 320, so frames straddle the appends: the fourth one completes a frame
    // and leaves 80 samples over. Losing or repeating such a remainder would change the packets
    // that follow.
    for (std::size_t at = 0; at < samples.size(); at += 100)
        pieces.append(std::vector<float>(samples.begin() + std::ptrdiff_t(at),
                                         samples.begin() + std::ptrdiff_t(std::min(at + 100, samples.size()))));
    pieces.finish();

    const auto a = inspectOgg(dir.filePath("whole.ogg"));
    const auto b = inspectOgg(dir.filePath("pieces.ogg"));
    ASSERT_EQ(a.packets.size(), b.packets.size());
    for (std::size_t i = 0; i < a.packets.size(); ++i)
        EXPECT_EQ(a.packets[i].data, b.packets[i].data) << i;
}

TEST(OpusOggStreamEncoderTest, ALongFlushIsEncodedInPiecesToTheSamePagesAsLiveBuffers)
{
    // A dictation's timed flush hands 15 s at once: it gives the stream the
    // live 20 ms buffers give, without a copy of the 15 s waiting beside it.
    velm::test::TempDir dir;
    // The extra 123 samples leave a partial frame at the end, which both ways of feeding have to
    // pad alike.
    const auto samples = ramp(16000 * 15 + 123);
    OpusOggStreamEncoder whole(16000, dir.filePath("whole.ogg"));
    whole.append(samples);
    const std::size_t frame = 16000 * OpusOggStreamEncoder::kFrameMilliseconds / 1000;
    // One piece plus one frame of remainder is the most that may be kept waiting; a copy of the
    // whole flush would need room for 750 frames and more. Checked before finish, while the buffer
    // is still in use.
    EXPECT_LE(whole.pendingCapacity(), (OpusOggStreamEncoder::kPieceFrames + 1) * frame);
    whole.finish();
    OpusOggStreamEncoder live(16000, dir.filePath("live.ogg"));
    for (std::size_t at = 0; at < samples.size(); at += frame)
        live.append(std::vector<float>(samples.begin() + std::ptrdiff_t(at),
                                       samples.begin() + std::ptrdiff_t(std::min(at + frame, samples.size()))));
    live.finish();

    const auto a = inspectOgg(dir.filePath("whole.ogg"));
    const auto b = inspectOgg(dir.filePath("live.ogg"));
    ASSERT_EQ(a.packets.size(), b.packets.size());
    for (std::size_t i = 0; i < a.packets.size(); ++i)
        EXPECT_EQ(a.packets[i].data, b.packets[i].data) << i;
    // Equal packets could still be spread over pages differently, so the pages are compared as
    // well, by number and granule.
    ASSERT_EQ(a.pages.size(), b.pages.size());
    for (std::size_t i = 0; i < a.pages.size(); ++i)
        EXPECT_EQ(a.pages[i].granule, b.pages[i].granule) << i;
}

TEST(OpusOggStreamEncoderTest, PagesAreWrittenAtLeastEveryHalfSecond)
{
    velm::test::TempDir dir;
    const QString path = dir.filePath("live.ogg");
    OpusOggStreamEncoder encoder(16000, path);
    encoder.append(ramp(16000 * 2));
    // Waits for the queued append, so the file shows what the encoder writes by itself while the
    // stream stays open.
    QCoro::waitFor(encoder.flush());
    const auto info = inspectOgg(path);
    // Two seconds of audio: the last written page is at most 0.5 s behind.
    ASSERT_GE(info.pages.size(), 3u);
    // Two seconds are 96000 at 48 kHz; less the half second allowed, the last page must reach
    // 72000.
    EXPECT_GE(info.pages.back().granule, 2 * 48000 - 24000);
    EXPECT_FALSE(info.pages.back().eos);
    encoder.finish();
}

TEST(OpusOggStreamEncoderTest, PagedOutAppendsAreOnDiskWholeBeforeFinish)
{
    // A meeting's 0.5 s flushes, each written out at once: the file on disk
    // holds every whole 20 ms frame appended so far, not only the due pages.
    velm::test::TempDir dir;
    const QString path = dir.filePath("meeting.ogg");
    OpusOggStreamEncoder encoder(16000, path);
    for (int flush = 0; flush < 3; ++flush) {
        // The second argument asks for the pages to be written out at once instead of when they
        // fall due.
        encoder.append(ramp(8000 + 100), true);
        encoder.waitForAppends();
        const auto info = inspectOgg(path);
        // Whole division on purpose: 8100 / 320 gives 25 frames and a granule of 24000, then 16200
        // / 320 gives 50 and 48000, then 24300 / 320 gives 75 and 72000. The rest of each append
        // waits for the next one.
        const std::int64_t wholeFrames48k = (8100 * (flush + 1) / 320) * 960;
        ASSERT_FALSE(info.pages.empty());
        EXPECT_EQ(info.pages.back().granule, wholeFrames48k) << "after flush " << flush;
    }
    encoder.finish();
}

TEST(OpusOggStreamEncoderTest, FileValidatesWithOpusToolsAndDecodesToTheExpectedLength)
{
    velm::test::TempDir dir;
    auto speech = velm::test::speechSamples(dir.path());
    ASSERT_FALSE(speech.empty());
    const QString path = dir.filePath("speech.ogg");
    OpusOggStreamEncoder encoder(16000, path);
    encoder.append(speech);
    encoder.finish();

    QProcess info;
    info.start("opusinfo", {path});
    ASSERT_TRUE(info.waitForFinished(30000));
    // Both output channels are joined, so a complaint is found wherever the tool prints it.
    const QString report = QString::fromUtf8(info.readAllStandardOutput() + info.readAllStandardError());
    EXPECT_EQ(info.exitCode(), 0) << report.toStdString();
    EXPECT_FALSE(report.contains("WARNING", Qt::CaseInsensitive)) << report.toStdString();
    EXPECT_FALSE(report.contains("ERROR", Qt::CaseInsensitive)) << report.toStdString();
    EXPECT_TRUE(report.contains("velmorandine")) << report.toStdString();

    const QString decoded = dir.filePath("decoded.raw");
    QProcess dec;
    dec.start("opusdec", {"--quiet", "--rate", "48000", "--force-wav", path, decoded});
    ASSERT_TRUE(dec.waitForFinished(30000));
    ASSERT_EQ(dec.exitCode(), 0) << dec.readAllStandardError().toStdString();
    // opusdec trims the pre-skip: frames x 960 - 312 samples at 48 kHz,
    // counting the padded last frame and the silent end frame.
    const std::int64_t frames = std::int64_t((speech.size() + 319) / 320) + 1;
    const std::int64_t expected = frames * 960 - 312;
    QFile wav(decoded);
    ASSERT_TRUE(wav.open(QIODevice::ReadOnly));
    // A WAV header of 44 bytes, then one channel of two bytes per sample.
    const std::int64_t samples = (wav.size() - 44) / 2;
    EXPECT_NEAR(double(samples), double(expected), 1.0);
}

// The encoder's speed setting must not cost the stored speech its
// likeness: decoded, it follows the spoken waveform closely.
TEST(OpusOggStreamEncoderTest, SpeechDecodesCloseToWhatWasSpoken)
{
    velm::test::TempDir dir;
    const std::vector<float> speech = velm::test::speechSamples(dir.path());
    ASSERT_GT(speech.size(), 16000u);
    const QString path = dir.filePath("speech.ogg");
    OpusOggStreamEncoder encoder(16000, path);
    encoder.append(speech);
    encoder.finish();

    const QString decoded = dir.filePath("decoded.wav");
    QProcess dec;
    // Decoding at 16 kHz, the rate of the input, lets the samples be compared index by index. The
    // tool has already cut off the codec's delay.
    dec.start("opusdec", {"--quiet", "--rate", "16000", "--force-wav", path, decoded});
    ASSERT_TRUE(dec.waitForFinished(30000));
    ASSERT_EQ(dec.exitCode(), 0) << dec.readAllStandardError().toStdString();
    QFile wav(decoded);
    ASSERT_TRUE(wav.open(QIODevice::ReadOnly));
    const QByteArray bytes = wav.readAll().mid(44);
    std::vector<double> heard(std::size_t(bytes.size() / 2));
    for (std::size_t i = 0; i < heard.size(); ++i) {
        const auto low = quint8(bytes[qsizetype(2 * i)]);
        const auto high = quint8(bytes[qsizetype(2 * i + 1)]);
        // Puts the two little-endian bytes together without a sign first and converts afterwards:
        // 0xff and 0xff give 65535, which becomes -1. Dividing by 32768 brings the value to the
        // scale of the input floats.
        heard[i] = double(qint16(quint16(low | (high << 8)))) / 32768.0;
    }
    // Padding and end frame make the decoded file longer than the speech, so the loop below may
    // index it by the speech's length.
    ASSERT_GE(heard.size(), speech.size());
    // The signal against what the codec changed of it, over the speech.
    double signal = 0;
    double noise = 0;
    for (std::size_t i = 0; i < speech.size(); ++i) {
        signal += double(speech[i]) * double(speech[i]);
        noise += (heard[i] - double(speech[i])) * (heard[i] - double(speech[i]));
    }
    ASSERT_GT(signal, 0);
    // The lower bound on the noise avoids dividing by zero if the two should match exactly.
    const double snr = 10 * std::log10(signal / std::max(noise, 1e-12));
    // About 7.5 dB at any complexity from 0 to 10 for this speech.
    EXPECT_GT(snr, 6.0);
}

// The encoder's speed setting is a trade: on a person's recorded voice the
// stored speech must stay as close to what was said as the library's
// default effort keeps it.
TEST(OpusOggStreamEncoderTest, RecordedVoiceDecodesAsCloseAsAtTheDefaultEffort)
{
    // The recorded voice is shared test data beside the checkout, absent from a bare clone.
    const QString recording = QStringLiteral(VELMODIARIZE_TEST_DATA "/engines/jfk.wav");
    if (!QFileInfo::exists(recording))
        GTEST_SKIP() << "the recorded voice of the shared test data is absent";
    const auto voice = WavIO::readSamples(recording);
    ASSERT_TRUE(voice.has_value());
    // Longer than five seconds, so that the averages rest on many frames.
    ASSERT_GT(voice->size(), std::size_t(16000 * 5));
    velm::test::TempDir dir;
    const QString path = dir.filePath("voice.ogg");
    OpusOggStreamEncoder encoder(16000, path);
    encoder.append(*voice);
    encoder.finish();

    // Both ways of coding are held against the same original, so the difference between the two
    // results is down to the encoders alone.
    const Likeness ours = likeness(*voice, OggOpusReader::decodeFile(path));
    const Likeness reference = likeness(*voice, throughDefaultEncoder(*voice));
    ASSERT_GT(reference.spectralDistance, 0);
    // Measured: 8.95 against 8.86 dB and 8.66 against 9.18 dB; complexity 0
    // to 10 all lie within 8.86 to 9.17 dB of spectral distance here.
    EXPECT_LT(ours.spectralDistance, reference.spectralDistance + 0.25)
        << ours.spectralDistance << " against " << reference.spectralDistance;
    EXPECT_GT(ours.segmentalSnr, reference.segmentalSnr - 1.0)
        << ours.segmentalSnr << " against " << reference.segmentalSnr;
}

TEST(OpusOggStreamEncoderTest, AppendsAfterFinishChangeNothing)
{
    velm::test::TempDir dir;
    const QString path = dir.filePath("done.ogg");
    OpusOggStreamEncoder encoder(16000, path);
    encoder.append(ramp(1000));
    EXPECT_EQ(encoder.finish(), path);
    // Taken after the first finish. The stream is closed by then, so the second append must not
    // add a byte and the second finish must only return the path again.
    const QByteArray before = dir.read("done.ogg");
    encoder.append(ramp(5000));
    EXPECT_EQ(encoder.finish(), path);
    EXPECT_EQ(dir.read("done.ogg"), before);
}

TEST(OpusOggStreamEncoderTest, ReleaseDeletesOnlyItsOwnUnconsumedTemporaryFile)
{
    QString ownPath;
    {
        // Without a path the encoder makes a temporary file of its own, already there before the
        // first append.
        OpusOggStreamEncoder encoder(16000);
        ownPath = encoder.filePath();
        EXPECT_TRUE(QFileInfo(ownPath).fileName().startsWith("vl-opus-"));
        EXPECT_TRUE(ownPath.endsWith(".ogg"));
        // Not consumed means that the file still belongs to the encoder, whose destructor will
        // delete it.
        EXPECT_FALSE(encoder.consumed());
        EXPECT_TRUE(QFile::exists(ownPath));
        // Holds somebody's speech, so neither the group nor others may read it.
        EXPECT_EQ(QFile(ownPath).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
        encoder.append(ramp(4000)); // queued work is dropped on release
    }
    EXPECT_FALSE(QFile::exists(ownPath));

    {
        OpusOggStreamEncoder encoder(16000);
        ownPath = encoder.filePath();
        encoder.finish();
        // Hands the file over: the destructor leaves it, and the test has to remove it itself.
        encoder.setConsumed(true);
    }
    EXPECT_TRUE(QFile::exists(ownPath));
    QFile::remove(ownPath);

    velm::test::TempDir dir;
    // A file longer than two header pages, so that truncation shows in its size.
    const QString given = dir.write("given.ogg", QByteArray(10000, 'x'));
    {
        OpusOggStreamEncoder encoder(16000, given);
        // A path from the caller counts as handed over from the start, so the file outlives the
        // encoder even without finish.
        EXPECT_TRUE(encoder.consumed());
    }
    EXPECT_TRUE(QFile::exists(given));
    EXPECT_LT(QFileInfo(given).size(), 10000); // truncated on open
}

TEST(OpusOggStreamEncoderTest, ConstructorErrors)
{
    try {
        OpusOggStreamEncoder encoder(16000, QStringLiteral("/nonexistent-folder/x.ogg"));
        FAIL() << "no error";
    } catch (const Error& error) {
        // The failed open comes through as the system's own error, with the path attached.
        EXPECT_EQ(error.domain(), kPosixErrorDomain);
        EXPECT_EQ(error.code(), ENOENT);
        EXPECT_EQ(error.userInfo().value(kFilePathErrorKey).toString(), "/nonexistent-folder/x.ogg");
    }
    velm::test::TempDir dir;
    // Opus takes 8000, 12000, 16000, 24000 and 48000 Hz only. 44100 and 96000 are ordinary audio
    // rates that still have to be refused, like zero and negative ones.
    for (int rate : {0, -5, 44100, 96000}) {
        try {
            OpusOggStreamEncoder encoder(rate, dir.filePath("r.ogg"));
            FAIL() << "no error for " << rate;
        } catch (const Error& error) {
            EXPECT_EQ(error.domain(), kOpusEncodeErrorDomain);
            EXPECT_TRUE(error.localizedDescription().startsWith("opus_encoder_create failed: "));
        }
    }
}

TEST(OpusOggStreamEncoderTest, FailedAppendIsReportedOnceAndLaterInputIgnored)
{
    velm::test::TempDir dir;
    const QString path = dir.filePath("limited.ogg");
    // Writes beyond 200 bytes fail with EFBIG: the headers fit, the first
    // audio page does not.
    std::signal(SIGXFSZ, SIG_IGN);
    // The limit holds for the whole process, so the old one is kept to be put back. Only the soft
    // limit is lowered, because a process without privileges may not raise its hard limit again.
    rlimit previous{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    rlimit limited = previous;
    limited.rlim_cur = 200;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);

    int failures = 0;
    QString message;
    {
        // The inner block ends the encoder while the limit still holds, so its destructor meets
        // the same failing file.
        OpusOggStreamEncoder encoder(16000, path, [&](const Error& error) {
            ++failures;
            message = error.localizedDescription();
        });
        encoder.append(ramp(16000));
        // Comes after the failure and must be dropped without a second call of the handler.
        encoder.append(ramp(16000));
        try {
            // The write error itself went to the handler. finish reports only the state, so a
            // caller who ignored the handler still learns that the file is not complete.
            encoder.finish();
            ADD_FAILURE() << "finish succeeded";
        } catch (const Error& error) {
            EXPECT_EQ(error.localizedDescription(), "encoder in failed state");
            EXPECT_EQ(error.domain(), kOpusEncodeErrorDomain);
        }
    }
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &previous), 0);
    // The signal's default action ends the process, so it is restored only after the limit is
    // lifted.
    std::signal(SIGXFSZ, SIG_DFL);
    EXPECT_EQ(failures, 1);
    EXPECT_FALSE(message.isEmpty());
    // What was written before the failure stays.
    EXPECT_EQ(inspectOgg(path).pages.size(), 2u);
}

TEST(OpusOggStreamEncoderTest, PagesAFullDiskRefusedAreHeldAndWrittenInOrderOnceItTakesThem)
{
    // The disk takes at most 100 bytes a call and nothing while full: the
    // stream on disk is one valid stream, its pages in order, none lost.
    velm::test::TempDir dir;
    const QString path = dir.filePath("meeting.ogg");
    // Atomic because the writer below runs with the encoder's queued work, not necessarily on this
    // thread.
    std::atomic<bool> full{false};
    std::vector<bool> holds;
    OpusOggStreamEncoder encoder(
        16000, path, [](const Error& error) { ADD_FAILURE() << error.localizedDescription().toStdString(); },
        [&](int descriptor, const void* data, std::size_t length) -> ssize_t {
            if (full.load()) {
                errno = ENOSPC;
                return -1;
            }
            // A short write is no error: the encoder has to go on from the byte where the last
            // call stopped, even inside a page.
            return ::write(descriptor, data, std::min<std::size_t>(length, 100));
        },
        [&](bool held, const Error&) { holds.push_back(held); });
    encoder.append(ramp(16000), true);
    encoder.waitForAppends();
    const std::int64_t before = encoder.samplesOnDisk();
    // Nearly the whole second must be on disk, so that the pages refused later are clearly told
    // from those written.
    EXPECT_GT(before, 15000);
    full = true;
    for (int i = 0; i < 3; ++i)
        encoder.append(ramp(16000), true);
    encoder.waitForAppends();
    EXPECT_TRUE(encoder.isHolding());
    // The count must not move while pages are held, or a caller would take them for stored.
    EXPECT_EQ(encoder.samplesOnDisk(), before);
    full = false;
    // Nothing but the next append sets off the retry: the held pages go out first and this one's
    // after them.
    encoder.append(ramp(16000), true);
    encoder.waitForAppends();
    EXPECT_FALSE(encoder.isHolding());
    encoder.finish();
    // The handler hears of changes only. Three refused appends give a single true, and the
    // successful retry gives the false.
    EXPECT_EQ(holds, (std::vector<bool>{true, false}));
    const auto info = inspectOgg(path);
    // Five seconds of 20 ms frames, the end frame and the headers.
    EXPECT_EQ(audioPackets(info), 5 * 50 + 1);
    // A held page written after a newer one would make the granule step back here.
    for (std::size_t i = 1; i < info.pages.size(); ++i)
        EXPECT_GE(info.pages[i].granule, info.pages[i - 1].granule);
    ASSERT_FALSE(info.pages.empty());
    EXPECT_TRUE(info.pages.back().eos);
}

TEST(OpusOggStreamEncoderTest, AFinishTheFullDiskRefusesKeepsTheHeldPagesForALaterFinish)
{
    velm::test::TempDir dir;
    const QString path = dir.filePath("meeting.ogg");
    std::atomic<bool> full{false};
    OpusOggStreamEncoder encoder(
        16000, path, [](const Error& error) { ADD_FAILURE() << error.localizedDescription().toStdString(); },
        [&](int descriptor, const void* data, std::size_t length) -> ssize_t {
            if (full.load()) {
                errno = ENOSPC;
                return -1;
            }
            return ::write(descriptor, data, length);
        });
    encoder.append(ramp(16000), true);
    encoder.waitForAppends();
    full = true;
    for (int i = 0; i < 2; ++i)
        encoder.append(ramp(16000), true);
    // The stream is ended all the same: no more audio is taken, but the refused pages are kept, so
    // finish may be called again.
    EXPECT_THROW(encoder.finish(), Error);
    EXPECT_TRUE(encoder.isEnded());
    EXPECT_TRUE(encoder.isHolding());
    EXPECT_THROW(encoder.finish(), Error);
    full = false;
    EXPECT_EQ(encoder.finish(), path);
    const auto info = inspectOgg(path);
    // 3 x 50 frames and one end frame, 151 in all. Three calls of finish must not add three end
    // frames.
    EXPECT_EQ(audioPackets(info), 3 * 50 + 1);
    ASSERT_FALSE(info.pages.empty());
    EXPECT_TRUE(info.pages.back().eos);
}

TEST(OpusOggStreamEncoderTest, HeldPagesTheNewFileRefusesEndTheStreamWithoutThrowing)
{
    // The folder is made again while the disk refuses the held pages with an
    // error that no freed space mends: the stream ends and says so once.
    velm::test::TempDir dir;
    const QString path = dir.filePath("meeting.ogg");
    // The error number the writer fails with, or 0 to let writes through. ENOSPC makes the encoder
    // hold its pages; EIO is an error that waiting does not cure.
    std::atomic<int> refusal{0};
    int failures = 0;
    OpusOggStreamEncoder encoder(
        16000, path, [&](const Error&) { ++failures; },
        [&](int descriptor, const void* data, std::size_t length) -> ssize_t {
            // The copy into a new file starts with the stream's first page;
            // the held pages never do.
            const bool firstPage = length > 5 && (static_cast<const unsigned char*>(data)[5] & 0x02) != 0;
            // The first page is let through even while refusing, so a new file can be begun and
            // only the held pages fail.
            if (refusal.load() != 0 && !firstPage) {
                errno = refusal.load();
                return -1;
            }
            return ::write(descriptor, data, length);
        });
    encoder.append(ramp(16000), true);
    encoder.waitForAppends();
    refusal = ENOSPC;
    encoder.append(ramp(16000), true);
    encoder.waitForAppends();
    // The relocation below must find held pages, otherwise it would not reach the path under test.
    ASSERT_TRUE(encoder.isHolding());
    QFile::remove(path);
    refusal = EIO;
    // Returns true although the held pages are then refused; that failure goes to the handler and
    // is not thrown.
    EXPECT_TRUE(encoder.relocate(dir.filePath("again.ogg")));
    EXPECT_EQ(failures, 1);
    // The stream has ended, so there is nothing left to move, and the refusal is not reported as
    // another failure.
    EXPECT_FALSE(encoder.relocate(dir.filePath("third.ogg")));
    encoder.append(ramp(16000), true);
    encoder.waitForAppends();
    EXPECT_EQ(failures, 1);
    // The file lacks the pages that were refused, so finish has to throw and not hand it out as
    // complete.
    EXPECT_THROW(encoder.finish(), Error);
}
