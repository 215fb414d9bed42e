// The batch reader on real files made here (sox, opusenc, FFmpeg's encoders)
// and on a scripted source for the failures a file cannot produce.
#include "AudioTestAssets.h"
#include "support/TempDir.h"

#include "audio/MediaDecoder.h"
#include "diarization/DiarizationAudioReader.h"
#include "diarization/DiarizationError.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace velm {
namespace {

// Keeps the joined samples and the size of each chunk, since the tests check both the sound and
// how it was cut.
struct ReadAll {
    std::vector<float> samples;
    std::vector<std::size_t> chunkSizes;
};

// Reads until the reader returns no chunk, which marks the end. Errors thrown on the way pass
// through to the test.
ReadAll readAll(DiarizationAudioReader& reader)
{
    ReadAll all;
    while (auto chunk = reader.read()) {
        all.chunkSizes.push_back(chunk->size());
        all.samples.insert(all.samples.end(), chunk->begin(), chunk->end());
    }
    return all;
}

// Adds up in double so that long recordings do not lose precision; no samples give 0.
double rms(const std::vector<float>& x)
{
    double sum = 0;
    for (float v : x)
        sum += double(v) * v;
    return x.empty() ? 0 : std::sqrt(sum / double(x.size()));
}

/// A WAV file written byte by byte: 16-bit PCM, or 32-bit float.
QString writeWav(const test::TempDir& dir, const QString& name, std::uint32_t rate, std::uint16_t channels,
                 const std::vector<float>& interleaved, bool asFloat = false)
{
    const std::uint16_t bits = asFloat ? 32 : 16;
    // Bytes of one frame over all channels: 2 channels of 16 bits make 4.
    const std::uint16_t blockAlign = std::uint16_t(channels * bits / 8);
    QByteArray data;
    for (float v : interleaved) {
        if (asFloat) {
            data.append(reinterpret_cast<const char*>(&v), 4);
        } else {
            // Full scale maps to 32767 and -32767. Values that are not finite need the float form,
            // because rounding them to an integer has no defined result.
            const auto s = std::int16_t(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f));
            data.append(reinterpret_cast<const char*>(&s), 2);
        }
    }
    QByteArray file;
    // The numbers go out in the byte order of the machine, which fits the RIFF format only where
    // that is little-endian.
    const auto put32 = [&](std::uint32_t v) { file.append(reinterpret_cast<const char*>(&v), 4); };
    const auto put16 = [&](std::uint16_t v) { file.append(reinterpret_cast<const char*>(&v), 2); };
    file.append("RIFF");
    // The size counts what follows this field: 4 bytes for WAVE, 24 for the format chunk and 8 for
    // the data header, 36 before the samples.
    put32(std::uint32_t(36 + data.size()));
    file.append("WAVEfmt ");
    put32(16);
    // Format code 3 stands for float samples and 1 for integer PCM.
    put16(asFloat ? 3 : 1);
    put16(channels);
    put32(rate);
    // Bytes per second, for example 48000 * 4 = 192000 for 16-bit stereo.
    put32(rate * blockAlign);
    put16(blockAlign);
    put16(bits);
    file.append("data");
    put32(std::uint32_t(data.size()));
    file.append(data);
    return dir.write(name, file);
}

/// A source with scripted answers, counting what the reader asks for.
class ScriptedSource : public DiarizationAudioReader::Source {
public:
    double rate = 16000;
    int channelCount = 1;
    std::int64_t frames = 40000;
    bool failAtEnd = false;
    std::size_t largestRequest = 0;
    int reads = 0;
    std::int64_t given = 0;

    double sampleRate() const override { return rate; }
    int channels() const override { return channelCount; }
    std::int64_t lengthFrames() const override { return frames; }
    std::size_t read(float* interleaved, std::size_t maxFrames) override
    {
        ++reads;
        largestRequest = std::max(largestRequest, maxFrames);
        // With requests of 4096 frames, the default 40000 come as nine full reads and one of 3136;
        // after that the answer is 0.
        const auto n = std::size_t(std::min<std::int64_t>(std::int64_t(maxFrames), frames - given));
        // The failure comes only once all frames have been given, so the reader has already
        // accepted the source and taken data from it.
        if (n == 0 && failAtEnd)
            throw std::runtime_error("disk went away");
        // All channels carry the same constant, so their average is 0.25 for any channel count.
        std::fill(interleaved, interleaved + n * std::size_t(channelCount), 0.25f);
        given += std::int64_t(n);
        return n;
    }
};

TEST(DiarizationAudioReaderTest, CommonFormatsBecomeSixteenKilohertzMonoInSecondChunks)
{
    test::TempDir dir;
    const std::vector<float> reference = test::speechSamples(dir.path());
    ASSERT_FALSE(reference.empty());
    const double seconds = double(reference.size()) / 16000;
    const QString wav = test::makeSpeechFile(dir.path(), "speech44.wav", 44100, 2);
    const QString opus = dir.filePath("speech.opus");
    // Needs the opusenc program on the path; a missing one fails the test here.
    ASSERT_EQ(QProcess::execute("opusenc", {"--quiet", wav, opus}), 0);
    const QString m4a = dir.filePath("speech.m4a");
    ASSERT_TRUE(test::encodeWithFfmpeg(MediaDecoder::decode(wav, {}).samples, 44100, 2, "aac", m4a));

    for (const QString& path : {wav, test::makeSpeechFile(dir.path(), "speech.flac", 44100, 2), opus, m4a,
                                test::makeSpeechFile(dir.path(), "speech16.wav", 16000, 1)}) {
        SCOPED_TRACE(path.toStdString());
        DiarizationAudioReader reader(QUrl::fromLocalFile(path));
        // A tenth of a second allows for the padding that lossy encoders add.
        EXPECT_NEAR(reader.duration(), seconds, 0.1);
        const ReadAll all = readAll(reader);
        ASSERT_FALSE(all.chunkSizes.empty());
        // Writing i + 1 < size leaves out the last chunk without subtracting from an unsigned
        // size.
        for (std::size_t i = 0; i + 1 < all.chunkSizes.size(); ++i)
            ASSERT_EQ(all.chunkSizes[i], 16000u) << i;
        // The last chunk may be short but is not empty; the end is told by the missing chunk
        // instead.
        EXPECT_GE(all.chunkSizes.back(), 1u);
        EXPECT_LE(all.chunkSizes.back(), 16000u);
        EXPECT_NEAR(double(all.samples.size()) / 16000, seconds, 0.1);
        // Compares loudness, not samples, because the lossy formats and the resampling change the
        // wave itself.
        EXPECT_NEAR(rms(all.samples) / rms(reference), 1.0, 0.15);
        EXPECT_TRUE(reader.ended());
        EXPECT_FALSE(reader.read());
    }
}

TEST(DiarizationAudioReaderTest, ChannelsAreAveraged)
{
    test::TempDir dir;
    // Left a 0.4 sine, right silent: the mono mix is a 0.2 sine.
    const auto tone = test::sine(500, 2.0, 0.4, 48000);
    std::vector<float> stereo;
    for (float v : tone) {
        stereo.push_back(v);
        stereo.push_back(0.0f);
    }
    DiarizationAudioReader reader(QUrl::fromLocalFile(writeWav(dir, "left.wav", 48000, 2, stereo)));
    EXPECT_DOUBLE_EQ(reader.duration(), 2.0);
    const ReadAll all = readAll(reader);
    // Two seconds must give exactly two full chunks: the resampler's delay may neither shorten the
    // last one nor add another.
    ASSERT_EQ(all.chunkSizes, (std::vector<std::size_t>{16000, 16000}));
    // Drops a quarter of a second at both ends, where the resampler's filter runs into the edges
    // of the sound.
    const std::vector<float> middle(all.samples.begin() + 4000, all.samples.end() - 4000);
    // A sine of 0.2 has an RMS of about 0.141. Adding the channels without halving would give
    // about 0.283.
    EXPECT_NEAR(rms(middle), 0.2 / std::sqrt(2.0), 0.005);
}

TEST(DiarizationAudioReaderTest, ZeroFramesTruncatedAndUnreadableFiles)
{
    test::TempDir dir;
    // A header without samples is a valid file: it opens with length 0, and the first read already
    // reports the end.
    DiarizationAudioReader empty(QUrl::fromLocalFile(writeWav(dir, "empty.wav", 44100, 2, {})));
    EXPECT_EQ(empty.duration(), 0.0);
    EXPECT_FALSE(empty.read());
    EXPECT_TRUE(empty.ended());

    for (const char* name : {"cut.wav", "cut.flac"}) {
        const QString path = test::makeSpeechFile(dir.path(), name, 44100, 2);
        test::truncateFile(path, 0.5);
        // Opening and reading are both inside, so the error may come from either.
        EXPECT_THROW(
            {
                DiarizationAudioReader reader(QUrl::fromLocalFile(path));
                readAll(reader);
            },
            MediaDecodeError)
            << name;
    }

    // Turns each outcome into text so that one table can hold them all: the reader's own message,
    // "decoder" for a decoding error, or "none" for success.
    const auto failure = [](const QUrl& url) -> QString {
        try {
            DiarizationAudioReader reader(url);
            readAll(reader);
        } catch (const DiarizationError& error) {
            return error.localizedDescription();
        } catch (const MediaDecodeError&) {
            return QStringLiteral("decoder");
        }
        return QStringLiteral("none");
    };
    dir.write("noise.wav", QByteArray(20000, '\x5a'));
    dir.write("notes.txt", "not audio at all");
    struct Case {
        const char* name;
        QUrl url;
        QString expected;
    };
    // Three groups: addresses that are not local files are refused by the reader, missing or
    // undecodable files fail in the decoder, and files that decode but have an extreme rate or
    // channel count are refused by the reader again. The limit for the rate lies above 384 kHz,
    // which the next test reads.
    const Case cases[] = {
        {"remote", QUrl("https://example.com/a.wav"), "Unable to read audio: Expected a local file URL"},
        {"relative", QUrl("a.wav"), "Unable to read audio: Expected a local file URL"},
        {"missing", QUrl::fromLocalFile(dir.filePath("missing.wav")), "decoder"},
        {"noise", QUrl::fromLocalFile(dir.filePath("noise.wav")), "decoder"},
        {"text", QUrl::fromLocalFile(dir.filePath("notes.txt")), "decoder"},
        {"400 kHz", QUrl::fromLocalFile(writeWav(dir, "fast.wav", 400000, 1, std::vector<float>(400, 0.1f))),
         "Unable to read audio: Unsupported PCM format"},
        {"48 channels", QUrl::fromLocalFile(writeWav(dir, "wide.wav", 16000, 48, std::vector<float>(48 * 100, 0.1f))),
         "Unable to read audio: Unsupported PCM format"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(failure(c.url), c.expected) << c.name;
}

TEST(DiarizationAudioReaderTest, ExtremeRatesAndNonFiniteSamples)
{
    test::TempDir dir;
    // 384 kHz: three seconds; 8 kHz: upsampled.
    for (const auto& [rate, frames] : {std::pair{384000u, 3 * 384000}, std::pair{8000u, 3 * 8000}}) {
        DiarizationAudioReader reader(QUrl::fromLocalFile(
            writeWav(dir, QString("r%1.wav").arg(rate), rate, 1, test::sine(300, 3.0, 0.3, int(rate)))));
        const ReadAll all = readAll(reader);
        // The target is 3 * 16000 = 48000 samples for both rates, one reduced 24 to 1 and the
        // other doubled. The tolerance of 16 samples is one millisecond.
        EXPECT_NEAR(double(all.samples.size()), 48000.0, 16.0) << rate << " " << frames;
        EXPECT_NEAR(rms(all.samples), 0.3 / std::sqrt(2.0), 0.01) << rate;
    }

    // A 1 Hz file: three frames become three seconds at 16 kHz.
    DiarizationAudioReader slow(QUrl::fromLocalFile(writeWav(dir, "r1.wav", 1, 1, {0.1f, 0.2f, 0.3f})));
    EXPECT_DOUBLE_EQ(slow.duration(), 3.0);
    // Each input frame here yields 16000 output samples, so one read of the source can fill
    // several chunks.
    EXPECT_NEAR(double(readAll(slow).samples.size()), 48000.0, 2.0);

    // Not-a-number samples are passed on: the diarizer's own check refuses them.
    std::vector<float> samples(16000, 0.1f);
    samples[8000] = std::numeric_limits<float>::quiet_NaN();
    // Written as float, since the 16-bit form cannot hold such a value.
    DiarizationAudioReader reader(QUrl::fromLocalFile(writeWav(dir, "nan.wav", 16000, 1, samples, true)));
    const ReadAll all = readAll(reader);
    EXPECT_TRUE(std::any_of(all.samples.begin(), all.samples.end(), [](float v) { return !std::isfinite(v); }));
}

TEST(DiarizationAudioReaderTest, ScriptedSources)
{
    // Reads of at most 4096 frames; nothing touched after the end.
    auto source = std::make_unique<ScriptedSource>();
    source->rate = 1;
    source->frames = 3;
    // The reader takes ownership of the source; this pointer is for looking at the counters and
    // stays valid only while the reader lives.
    ScriptedSource* one = source.get();
    DiarizationAudioReader slow(std::move(source));
    EXPECT_DOUBLE_EQ(slow.duration(), 3.0);
    const ReadAll all = readAll(slow);
    EXPECT_NEAR(double(all.samples.size()), 48000.0, 2.0);
    EXPECT_LE(one->largestRequest, DiarizationAudioReader::kInputFrames);
    // After the end, a further read must answer without asking the source again, so the count
    // stays the same.
    const int reads = one->reads;
    EXPECT_FALSE(slow.read());
    EXPECT_EQ(one->reads, reads);

    auto wide = std::make_unique<ScriptedSource>();
    wide->rate = 44100;
    wide->channelCount = 6;
    // Ten seconds at 44100 Hz, so 160000 samples at 16 kHz.
    wide->frames = 441000;
    ScriptedSource* widePtr = wide.get();
    DiarizationAudioReader many(std::move(wide));
    const ReadAll manyAll = readAll(many);
    EXPECT_NEAR(double(manyAll.samples.size()), 160000.0, 2.0);
    EXPECT_LE(widePtr->largestRequest, DiarizationAudioReader::kInputFrames);
    // Sample 80000 lies in the middle, away from the edges. Six channels added without averaging
    // would give 1.5 here.
    EXPECT_NEAR(manyAll.samples[80000], 0.25f, 1e-3);

    // A read error reaches the caller unchanged.
    auto failing = std::make_unique<ScriptedSource>();
    failing->failAtEnd = true;
    DiarizationAudioReader broken(std::move(failing));
    EXPECT_THROW(readAll(broken), std::runtime_error);

    struct Case {
        const char* name;
        double rate;
        int channels;
    };
    // These formats must be refused by the constructor, as no read follows. NaN needs its own case
    // because it compares false with everything, so a test for rate <= 0 alone would let it
    // through.
    for (const Case& c :
         {Case{"no rate", 0, 1}, Case{"negative rate", -8000, 1},
          Case{"rate not a number", std::numeric_limits<double>::quiet_NaN(), 1},
          Case{"infinite rate", std::numeric_limits<double>::infinity(), 1}, Case{"no channels", 16000, 0}}) {
        auto bad = std::make_unique<ScriptedSource>();
        bad->rate = c.rate;
        bad->channelCount = c.channels;
        try {
            DiarizationAudioReader reader(std::move(bad));
            ADD_FAILURE() << c.name;
        } catch (const DiarizationError& error) {
            EXPECT_EQ(error, DiarizationError::invalidAudioFile("Unsupported PCM format")) << c.name;
        }
    }
}

} // namespace
} // namespace velm
