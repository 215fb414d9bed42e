/*
 * Pins down the audio helpers with small inputs whose results can be worked out by hand: WAV bytes
 * at fixed offsets, mixed samples, level buckets and the removal of an uploaded file. The
 * little-endian readers below decode the encoded header and samples independently of the encoder.
 */
#include "util/AudioFileHelpers.h"

#include "support/TempDir.h"

#include <QtEndian>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace velm;

namespace {

// None of the three readers checks bounds, so the tests establish that the encoding succeeded
// before reading.
quint32 u32(const QByteArray& data, int offset)
{
    return qFromLittleEndian<quint32>(data.constData() + offset);
}
quint16 u16(const QByteArray& data, int offset)
{
    return qFromLittleEndian<quint16>(data.constData() + offset);
}
qint16 s16(const QByteArray& data, int offset)
{
    return qFromLittleEndian<qint16>(data.constData() + offset);
}

TEST(Wav16, HeaderFieldsAndSampleConversion)
{
    const float samples[] = {1.5f, -1.5f, 0.5f, -0.5f, 0.0f, std::numeric_limits<float>::quiet_NaN()};
    const auto wav = encodeWAV16(samples, 16000, 2);
    ASSERT_TRUE(wav);
    ASSERT_EQ(wav->size(), 44 + 12);
    EXPECT_EQ(wav->left(4), "RIFF");
    EXPECT_EQ(u32(*wav, 4), 36u + 12u);
    EXPECT_EQ(wav->mid(8, 8), "WAVEfmt ");
    EXPECT_EQ(u32(*wav, 16), 16u);
    EXPECT_EQ(u16(*wav, 20), 1u);
    EXPECT_EQ(u16(*wav, 22), 2u);
    EXPECT_EQ(u32(*wav, 24), 16000u);
    // Bytes per second: 16000 frames of 2 channels at 2 bytes each.
    EXPECT_EQ(u32(*wav, 28), 64000u);
    EXPECT_EQ(u16(*wav, 32), 4u);
    EXPECT_EQ(u16(*wav, 34), 16u);
    EXPECT_EQ(wav->mid(36, 4), "data");
    EXPECT_EQ(u32(*wav, 40), 12u);
    // 0.5 × 32767 = 16383.5 is cut toward zero, giving 16383 and -16383. Values out of range clip
    // to the 16-bit limits, and NaN becomes the lowest one.
    const qint16 expected[] = {32767, -32768, 16383, -16383, 0, -32768};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(s16(*wav, 44 + 2 * i), expected[i]) << i;
}

TEST(Wav16, TwoMonoSamplesGive48Bytes)
{
    const float samples[] = {0.25f, -0.25f};
    const auto wav = encodeWAV16(samples, 16000, 1);
    ASSERT_TRUE(wav);
    EXPECT_EQ(wav->size(), 48);
    EXPECT_EQ(u32(*wav, 4), 40u);
    EXPECT_EQ(u32(*wav, 40), 4u);
    // No samples is valid input and gives the bare header.
    EXPECT_EQ(encodeWAV16({}, 16000, 1)->size(), 44);
}

TEST(Wav16, RefusesValuesTheHeaderCannotHold)
{
    const float one[] = {0.0f};
    EXPECT_FALSE(encodeWAV16(one, 16000, 0));
    // 32768 channels × 2 bytes = 65536, one more than the 16-bit frame size field holds; 32767
    // channels give 65534.
    EXPECT_FALSE(encodeWAV16(one, 16000, 32768));
    EXPECT_FALSE(encodeWAV16(one, 0, 1));
    // 2^30 × 2 channels × 2 bytes = 2^32 overflows the 32-bit byte rate.
    EXPECT_FALSE(encodeWAV16(one, 1 << 30, 2));
    EXPECT_TRUE(encodeWAV16(one, 48000, 32767));
}

TEST(MixSamples, PadsTheShorterListAndClips)
{
    const float a[] = {0.1f, 0.2f, 0.9f};
    const float b[] = {0.1f, 0.1f, 0.5f, 0.4f, -3.0f};
    const std::vector<float> mixed = mixSamples(a, b);
    ASSERT_EQ(mixed.size(), 5u);
    EXPECT_FLOAT_EQ(mixed[0], 0.2f);
    EXPECT_FLOAT_EQ(mixed[1], 0.3f);
    // 0.9 + 0.5 = 1.4 clips to 1. Past the end of a, b is taken alone.
    EXPECT_FLOAT_EQ(mixed[2], 1.0f);
    EXPECT_FLOAT_EQ(mixed[3], 0.4f);
    EXPECT_FLOAT_EQ(mixed[4], -1.0f);
    EXPECT_EQ(mixSamples(b, a), mixed);
    EXPECT_TRUE(mixSamples({}, {}).empty());
}

TEST(DownsampleLevels, BucketMaximaScaled)
{
    const std::vector<int> levels = {1, 9, 2, 3, 4, 8, 5, 6, 7, 10};
    EXPECT_EQ(downsampleLevels(levels, 3, 100), (std::vector<int>{9, 8, 10}));
    // Percentages round down: 9 × 50 / 100 gives 4.
    EXPECT_EQ(downsampleLevels(levels, 3, 50), (std::vector<int>{4, 4, 5}));
    // With no fewer buckets than levels, or none at all, the list comes back unscaled.
    EXPECT_EQ(downsampleLevels(levels, 10, 50), levels);
    EXPECT_EQ(downsampleLevels(levels, 0, 50), levels);
    EXPECT_EQ(downsampleLevels({3, 1}, 1, 100), std::vector<int>{3});
}

TEST(RemoveTemporaryFile, MarksTheEncoderConsumedBeforeDeleting)
{
    struct Encoder {
        void setConsumed(bool value) { consumed = value; }
        bool consumed = false;
    } encoder;
    velm::test::TempDir temp;
    const QString path = temp.write(QStringLiteral("upload.ogg"), "x");
    removeTemporaryFile(encoder, path);
    EXPECT_TRUE(encoder.consumed);
    EXPECT_FALSE(QFile::exists(path));
    removeTemporaryFile(encoder, path); // already gone: ignored
}

} // namespace
