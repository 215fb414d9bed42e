/*
 * Feeds hand-built WAV files to the waveform reader and checks the bar heights it returns, which
 * lie between 0.15 and 1. Small helpers turn bar values into samples, samples into bytes and bytes
 * into a file whose header can be bent one field at a time. Most tests go through the static
 * reader, which takes a path and a bar count; the last two use a provider object, since they are
 * about its cache. Audio that cannot be read gives a list of the requested length filled with one
 * constant, not an exception.
 */
#include "history/WaveformDataProvider.h"

#include "support/LogCapture.h"
#include "support/TaskOutcome.h"
#include "support/TempDir.h"

#include <QtEndian>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace velm {
namespace {

// The defaults describe plain 16-bit mono PCM, so a test sets only the field it is about.
struct WavShape {
    quint16 format = 1;
    quint16 channels = 1;
    quint16 bits = 16;
    QByteArray chunkBeforeData; ///< A whole chunk, header included.
    // When unset, the header states the true size of the data; a value here makes the header
    // disagree with the file.
    std::optional<quint32> declaredDataBytes;
};

// Writes the low byte first whatever the machine's own order: 16000 is 0x3E80 and becomes 80 3E 00
// 00.
QByteArray le32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

QByteArray le16(quint16 value)
{
    QByteArray bytes(2, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

// The cast to unsigned keeps the bit pattern, so -1 is written as FF FF.
QByteArray pcm(const std::vector<qint16>& samples)
{
    QByteArray bytes;
    bytes.reserve(qsizetype(samples.size() * 2));
    for (const qint16 sample : samples)
        bytes += le16(quint16(sample));
    return bytes;
}

QByteArray wavFile(const QByteArray& data, const WavShape& shape = {})
{
    // For the default shape the byte rate is 16000 * 1 * 16 / 8 = 32000 and a frame takes 2 bytes.
    // Both follow from the shape, so the fields agree with each other.
    QByteArray format = le16(shape.format) + le16(shape.channels) + le32(16000) +
                        le32(16000u * shape.channels * shape.bits / 8) +
                        le16(quint16(shape.channels * shape.bits / 8)) + le16(shape.bits);
    // "fmt " is wrapped because C++ cannot add two string literals; one side has to be a
    // QByteArray.
    QByteArray body = "WAVE" + QByteArray("fmt ") + le32(quint32(format.size())) + format + shape.chunkBeforeData +
                      "data" + le32(shape.declaredDataBytes.value_or(quint32(data.size()))) + data;
    // The RIFF size counts everything after itself, "WAVE" included. Without an extra chunk the
    // header comes to 12 + 24 + 8 = 44 bytes.
    return "RIFF" + le32(quint32(body.size())) + body;
}

/// `count` bars of `perBar` samples, each bar holding its value throughout.
std::vector<qint16> barsOf(const std::vector<float>& values, int perBar)
{
    // Values have to stay within -1 to 1 to fit 16 bits after scaling: 0.5 gives 16383.5, rounded
    // to 16384.
    std::vector<qint16> samples;
    for (const float value : values)
        samples.insert(samples.end(), std::size_t(perBar), qint16(std::lround(value * 32767.0f)));
    return samples;
}

class WaveformDataProviderTest : public ::testing::Test {
protected:
    // The same file name serves each call; that does no harm because the static reader is called,
    // not a provider with a cache.
    QList<float> amplitudesOf(const QByteArray& contents, int count)
    {
        return WaveformDataProvider::readAmplitudes(m_dir.write(QStringLiteral("a.wav"), contents), count);
    }
    test::TempDir m_dir;
};

TEST_F(WaveformDataProviderTest, EachBarTakesTheLargestSampleOfItsOwnStretch)
{
    // 500,000 samples (1,000,044 bytes) in 100 bars: bar 7 holds samples
    // 35,000 to 39,999. A ramp gives the other bars distinct heights.
    for (const int spike : {35000, 39999}) {
        // Each bar covers 500000 / 100 = 5000 samples. The ramp runs from 100 in bar 0 to 10000 in
        // bar 99, well below the spike.
        std::vector<qint16> samples(500000);
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = qint16(100 * (i / 5000 + 1));
        // The two positions are the first and the last sample of bar 7. A boundary off by one
        // would put the spike into bar 6 or bar 8.
        samples[std::size_t(spike)] = 32767;
        const QByteArray file = wavFile(pcm(samples));
        ASSERT_EQ(file.size(), 1000044);
        const QList<float> bars = amplitudesOf(file, 100);
        ASSERT_EQ(bars.size(), 100);
        EXPECT_FLOAT_EQ(bars[7], 1.0f) << spike;
        // Bar 6 holds 700 and bar 8 holds 900, so their order and the limit below show that
        // neither took the spike.
        EXPECT_LT(bars[6], bars[8]) << spike;
        EXPECT_LT(bars[8], 1.0f) << spike;
        // The lowest bar is lifted to 0.15 rather than drawn at zero height.
        EXPECT_FLOAT_EQ(*std::min_element(bars.begin(), bars.end()), 0.15f);
    }
}

TEST_F(WaveformDataProviderTest, UniformResultsForFlatShortAndUnreadableAudio)
{
    struct Case {
        const char* name;
        QByteArray contents;
        int count;
        float expected;
    };
    WavShape eightBit;
    eightBit.bits = 8;
    WavShape floating;
    floating.format = 3;
    floating.bits = 32;
    // Two outcomes are kept apart. Files that parse but have nothing to show, such as silence, no
    // samples, or 10 samples for 20 bars, give the flat value. An unsupported format, a header cut
    // off at 30 of its 44 bytes, or a request for three bars gives the unreadable value, the last
    // even though its file is well formed.
    const Case cases[] = {
        {"silence", wavFile(pcm(std::vector<qint16>(4000))), 20, WaveformDataProvider::kFlatAmplitude},
        {"fewer samples than bars", wavFile(pcm(std::vector<qint16>(10, 500))), 20,
         WaveformDataProvider::kFlatAmplitude},
        {"header only", wavFile({}), 20, WaveformDataProvider::kFlatAmplitude},
        {"three bars", wavFile(pcm(barsOf({0.1f, 0.9f, 0.4f, 0.7f}, 10))), 3,
         WaveformDataProvider::kUnreadableAmplitude},
        {"empty file", QByteArray(), 20, WaveformDataProvider::kUnreadableAmplitude},
        {"30 bytes", wavFile({}).left(30), 20, WaveformDataProvider::kUnreadableAmplitude},
        {"ogg", QByteArray("OggS") + QByteArray(4000, '\x7f'), 20, WaveformDataProvider::kUnreadableAmplitude},
        {"8-bit", wavFile(QByteArray(4000, '\x7f'), eightBit), 20, WaveformDataProvider::kUnreadableAmplitude},
        {"float", wavFile(QByteArray(4000, '\x3f'), floating), 20, WaveformDataProvider::kUnreadableAmplitude},
    };
    for (const auto& entry : cases) {
        const QList<float> bars = amplitudesOf(entry.contents, entry.count);
        // The list must have the requested length even for an empty file, so a caller can draw it
        // without a special case.
        EXPECT_EQ(bars, QList<float>(entry.count, entry.expected)) << entry.name;
    }
}

TEST_F(WaveformDataProviderTest, TheFirstBarIsEvenedOutAgainstTheNextThree)
{
    // Sixteen more bars give the percentiles room; two negative ones keep
    // the 5th percentile below the tested values.
    const std::vector<float> rest = {-0.5f, -0.5f, 0.1f, 0.15f, 0.2f, 0.25f, 0.3f, 0.35f,
                                     0.4f,  0.45f, 0.5f, 0.55f, 0.6f, 0.65f, 0.7f, 0.9f};
    // Four values and the sixteen fixed ones make 20 bars of 10 samples, so with 20 bars requested
    // each bar's peak is exactly its value.
    auto run = [&](std::vector<float> firstFour) {
        firstFour.insert(firstFour.end(), rest.begin(), rest.end());
        return amplitudesOf(wavFile(pcm(barsOf(firstFour, 10))), 20);
    };
    // The next three bars, 0.2, 0.3 and 0.4, centre on 0.3, which is bar 2's own value; the first
    // bar therefore ends level with bar 2. The tolerance covers rounding to 16 bits.
    const QList<float> tooHigh = run({0.9f, 0.2f, 0.3f, 0.4f});
    EXPECT_NEAR(tooHigh[0], tooHigh[2], 1e-4);
    const QList<float> tooLow = run({0.02f, 0.2f, 0.3f, 0.4f});
    EXPECT_NEAR(tooLow[0], tooLow[2], 1e-4);
    // With silence behind it, even a small first value is brought down to its neighbours, here
    // exactly.
    const QList<float> overSilence = run({0.02f, 0, 0, 0});
    EXPECT_EQ(overSilence[0], overSilence[1]);
    // A negative first bar is not raised to its neighbours. It stays above the 0.15 floor because
    // the two bars at -0.5 lie lower still.
    const QList<float> negative = run({-0.2f, 0, 0, 0});
    EXPECT_LT(negative[0], negative[1]);
    EXPECT_GT(negative[0], 0.15f);
}

TEST_F(WaveformDataProviderTest, PeaksAreSignedAndLimitedToFullScale)
{
    std::vector<float> values = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0, 0};
    // Bar n covers samples 10n to 10n + 9, so bar 5 starts at index 50, bar 18 at 180 and bar 19
    // at 190.
    std::vector<qint16> samples = barsOf(values, 10);
    for (int i = 0; i < 10; ++i)
        samples[std::size_t(50 + i)] = qint16(-12000 + i * 1333); // Bar 5: -12000 … -1.
    // The loop ends at -12000 + 9 * 1333 = -3; this sets the bar's largest value to -1. Taken by
    // magnitude, the bar would stand at 12000 / 32767, about 0.37, and rise clearly above the
    // floor.
    samples[59] = -1;
    std::fill_n(samples.begin() + 180, 10, qint16(32767));
    // -32768 has no positive counterpart in 16 bits, so code that negates samples would overflow
    // here.
    std::fill_n(samples.begin() + 190, 10, qint16(-32768));
    const QList<float> bars = amplitudesOf(wavFile(pcm(samples)), 20);
    EXPECT_FLOAT_EQ(bars[5], 0.15f) << "the largest signed value, not the largest magnitude";
    EXPECT_FLOAT_EQ(bars[18], 1.0f);
    EXPECT_FLOAT_EQ(bars[19], 0.15f);
    for (const float bar : bars) {
        EXPECT_GE(bar, 0.15f);
        EXPECT_LE(bar, 1.0f);
    }
}

TEST_F(WaveformDataProviderTest, TheHeaderIsReadRatherThanAssumed)
{
    std::vector<float> ramp;
    for (int i = 0; i < 20; ++i)
        ramp.push_back(0.04f * float(i + 1));
    const std::vector<qint16> mono = barsOf(ramp, 50);

    // Stereo: the left channel is silent, the right one carries the ramp.
    std::vector<qint16> stereo;
    // Samples of the two channels alternate, left first. A reader that looked at the left channel
    // alone would see silence and return flat bars.
    for (const qint16 sample : mono)
        stereo.insert(stereo.end(), {qint16(0), sample});
    WavShape twoChannels;
    twoChannels.channels = 2;
    const QList<float> stereoBars = amplitudesOf(wavFile(pcm(stereo), twoChannels), 20);
    EXPECT_FLOAT_EQ(stereoBars[19], 1.0f);
    EXPECT_LT(stereoBars[1], stereoBars[10]);

    // A LIST chunk before the data: its bytes are not samples.
    WavShape withList;
    // The length 1001 is odd on purpose: RIFF pads chunks to an even size and leaves the pad byte
    // out of the length. The reader has to skip 1002 bytes, or it misses the "data" tag by one.
    withList.chunkBeforeData = "LIST" + le32(1001) + QByteArray(1001, '\x7f') + QByteArray(1, '\0');
    // Read as samples, the filler would be 0x7F7F = 32639, close to full scale, and the silence
    // would no longer come out flat.
    EXPECT_EQ(amplitudesOf(wavFile(pcm(std::vector<qint16>(2000)), withList), 20),
              QList<float>(20, WaveformDataProvider::kFlatAmplitude));
    EXPECT_EQ(amplitudesOf(wavFile(pcm(mono), withList), 20), amplitudesOf(wavFile(pcm(mono)), 20));

    // A data length beyond the end of the file: the file's own bytes count.
    WavShape overlong;
    // The header claims 4,294,967,280 bytes where 2000 exist. Bars laid out over the claimed
    // length would nearly all fall past the end of the file; the value also exceeds a signed
    // 32-bit integer.
    overlong.declaredDataBytes = 0xFFFFFFF0u;
    EXPECT_EQ(amplitudesOf(wavFile(pcm(mono), overlong), 20), amplitudesOf(wavFile(pcm(mono)), 20));
}

TEST_F(WaveformDataProviderTest, RepeatedRequestsComeFromTheCache)
{
    WaveformDataProvider provider;
    std::vector<float> ramp;
    for (int i = 0; i < 101; ++i)
        ramp.push_back(0.009f * float(i));
    const QString path = m_dir.write(QStringLiteral("speech.wav"), wavFile(pcm(barsOf(ramp, 20))));
    const QList<float> first = test::waitForValue(provider.amplitudes(path, 100));
    EXPECT_EQ(first.size(), 100);
    EXPECT_EQ(test::waitForValue(provider.amplitudes(path, 100)), first);
    // The count stays at 1 after two equal requests, so the second was served without reading the
    // file.
    EXPECT_EQ(provider.readCount(), 1);
    EXPECT_EQ(test::waitForValue(provider.amplitudes(path, 101)).size(), 101);
    // The bar count is part of the cache key: 101 bars are computed afresh, not derived from the
    // 100 already held.
    EXPECT_EQ(provider.readCount(), 2);
}

TEST_F(WaveformDataProviderTest, AMissingFileIsLoggedOncePerBarCount)
{
    // Capture begins before the provider exists, so its first message is not missed.
    test::LogCapture log;
    WaveformDataProvider provider;
    const QString missing = m_dir.filePath(QStringLiteral("gone/output.wav"));
    EXPECT_EQ(test::waitForValue(provider.amplitudes(missing, 40)),
              QList<float>(40, WaveformDataProvider::kUnreadableAmplitude));
    // A failed read is cached like a good one, which keeps a list that is redrawn often from
    // filling the log.
    EXPECT_EQ(test::waitForValue(provider.amplitudes(missing, 40)).size(), 40);
    EXPECT_EQ(log.linesContaining(QStringLiteral("Error reading audio file: ")).size(), 1);
    EXPECT_EQ(log->levelOf(QStringLiteral("Error reading audio file")), LogLevel::error);
    // A new bar count means a new read, and with it a second message.
    test::waitForValue(provider.amplitudes(missing, 41));
    EXPECT_EQ(log.linesContaining(QStringLiteral("Error reading audio file: ")).size(), 2);
}

} // namespace
} // namespace velm
