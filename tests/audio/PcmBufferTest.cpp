/*
 * Exercises decoded audio in memory first and on disk last. Interleaved samples go into a float
 * buffer with one array per channel, and the tests then cut, copy, join and fade it, comparing
 * frames with the source's at the expected offset. Two rules recur: a refused request gives an
 * empty result or copies nothing, and an end or count of 0 means "up to the end of the source".
 * The file test sends the same kind of buffer through reading, trimming and writing, where input
 * and output failures throw instead.
 */
#include "AudioTestAssets.h"
#include "support/TempDir.h"

#include "audio/AudioFile.h"
#include "audio/MediaDecoder.h"
#include "audio/PcmBuffer.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace velm;

namespace {

// Numbers the interleaved samples, not the frames: in stereo, frame f of channel c holds ((2f + c)
// % 1000) / 1000, so neighbouring channels differ and a swap shows.
PcmBuffer ramp(std::uint32_t frames, std::uint32_t channels, double rate)
{
    std::vector<float> samples(std::size_t(frames) * channels);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = float(i % 1000) / 1000.0f;
    // Dereferenced unchecked, so callers must pass a shape makePCMBuffer accepts: at least one
    // whole frame, a valid channel count and a rate above zero.
    return *makePCMBuffer(samples, channels, rate);
}

} // namespace

TEST(PcmBufferTest, MakePcmBufferChecksItsArguments)
{
    // Five samples in stereo make two whole frames, (1, 2) and (3, 4); the odd fifth is dropped,
    // not padded.
    const std::vector<float> five{1, 2, 3, 4, 5};
    auto stereo = makePCMBuffer(five, 2, 16000);
    ASSERT_TRUE(stereo);
    EXPECT_EQ(stereo->frameLength(), 2u);
    EXPECT_EQ(stereo->floatChannelData(0)[0], 1);
    EXPECT_EQ(stereo->floatChannelData(0)[1], 3);
    EXPECT_EQ(stereo->floatChannelData(1)[0], 2);
    EXPECT_EQ(stereo->floatChannelData(1)[1], 4);
    EXPECT_FALSE(stereo->format().interleaved);

    // Eighteen samples would fill two whole frames of nine channels, so it is the channel count
    // itself that is refused.
    EXPECT_FALSE(makePCMBuffer(std::vector<float>(18, 0), 9, 16000));
    EXPECT_FALSE(makePCMBuffer(five, 0, 16000));
    EXPECT_FALSE(makePCMBuffer({}, 1, 16000));
    EXPECT_FALSE(makePCMBuffer(five, 1, 0));
    // One sample is less than a stereo frame, which leaves no frame at all.
    EXPECT_FALSE(makePCMBuffer(std::vector<float>{1}, 2, 16000));

    const auto tone = velm::test::sine(440, 0.1, 0.5);
    auto mono = makePCMBuffer(tone, 1, 16000);
    ASSERT_TRUE(mono);
    EXPECT_EQ(mono->frameLength(), 1600u);
    EXPECT_EQ(mono->channelSamples()->at(0), tone);
}

TEST(PcmBufferTest, ExtractSegment)
{
    const PcmBuffer buffer = ramp(16000, 2, 16000);
    // The end 0 stands for the buffer's end: 0.5 s to 1 s at 16 kHz is 8000 frames.
    auto tail = buffer.extractSegment(0.5, 0);
    ASSERT_TRUE(tail);
    EXPECT_EQ(tail->frameLength(), 8000u);
    EXPECT_EQ(tail->floatChannelData(1)[0], buffer.floatChannelData(1)[8000]);
    auto middle = buffer.extractSegment(0.25, 0.5);
    ASSERT_TRUE(middle);
    EXPECT_EQ(middle->frameLength(), 4000u);
    EXPECT_EQ(middle->frameCapacity(), 4000u);
    // An empty range and a reversed one are both refused; only an end of 0 is exempt from having
    // to lie after the start.
    EXPECT_FALSE(buffer.extractSegment(0.5, 0.5));
    EXPECT_FALSE(buffer.extractSegment(0.6, 0.5));
}

TEST(PcmBufferTest, CopyAppendsAsMuchAsFits)
{
    const PcmBuffer source = ramp(1000, 1, 16000);
    auto destination = PcmBuffer::create(source.format(), 100);
    ASSERT_TRUE(destination);
    // Starting at frame 10, the source has 990 frames left but the destination has room for 100,
    // so the room decides.
    EXPECT_EQ(destination->copy(source, 10, 0), 100u);
    EXPECT_EQ(destination->frameLength(), 100u);
    EXPECT_EQ(destination->floatChannelData(0)[0], source.floatChannelData(0)[10]);
    EXPECT_EQ(destination->copy(source), 0u); // full

    auto other = PcmBuffer::create(*AudioFormat::standard(48000, 1), 100);
    EXPECT_EQ(other->copy(source), 0u); // formats differ
    auto roomy = PcmBuffer::create(source.format(), 2000);
    EXPECT_EQ(roomy->copy(source, 1000, 0), 0u); // nothing left after the start
    EXPECT_EQ(roomy->copy(source, 990, 0), 10u);
}

TEST(PcmBufferTest, AppendJoinsExactRangesOnly)
{
    const PcmBuffer a = ramp(100, 2, 16000);
    auto joined = PcmBuffer::create(a.format(), 250);
    joined->append(a);
    joined->append(a, 50, 50);
    EXPECT_EQ(joined->frameLength(), 150u);
    EXPECT_EQ(joined->floatChannelData(1)[100], a.floatChannelData(1)[50]);
    // Frames 60 to 110 overrun the source's 100. Unlike copy, append does not shorten the request
    // to the 40 that exist.
    joined->append(a, 60, 50); // outside the source: nothing
    EXPECT_EQ(joined->frameLength(), 150u);
    joined->append(a, 0, 100);
    joined->append(a, 0, 1); // no room for it
    EXPECT_EQ(joined->frameLength(), 250u);
}

TEST(PcmBufferTest, FadesBothEndsOfEveryChannel)
{
    // Two seconds of stereo at a constant 1.0, so each faded sample is the gain itself. Fades of
    // 0.5 s cover frames 0 to 23999 and 72000 to 95999.
    std::vector<float> ones(48000 * 2 * 2, 1.0f);
    const PcmBuffer buffer = *makePCMBuffer(ones, 2, 48000);
    for (bool linear : {true, false}) {
        const PcmBuffer faded = buffer.faded(linear, 0.5, 0.5);
        ASSERT_EQ(faded.frameLength(), 96000u);
        for (std::uint32_t c = 0; c < 2; ++c) {
            const float* x = faded.floatChannelData(c);
            for (std::uint32_t i = 1; i < 24000; ++i)
                ASSERT_GE(x[i], x[i - 1]);
            for (std::uint32_t i = 72001; i < 96000; ++i)
                ASSERT_LE(x[i], x[i - 1]);
            EXPECT_LT(x[0], 0.02f);
            EXPECT_EQ(x[24000], 1.0f);
            EXPECT_EQ(x[71999], 1.0f);
            // The linear fade has reached 23999/24000 here. The other curve is still near 0.1 and
            // steps to 1.0 on the next frame; at the far end it likewise stops near 0.04, not at
            // silence.
            EXPECT_NEAR(x[23999], linear ? 1.0 : 0.1, 0.01);
            EXPECT_NEAR(x[95999], linear ? 0.0 : 0.04, 0.01);
            // Both channels must get the same gain at the same frame, or the stereo image would
            // shift during a fade.
            EXPECT_EQ(x[5000], faded.floatChannelData(1 - c)[5000]);
        }
    }
    // No fades: the buffer as it was.
    const PcmBuffer same = buffer.faded(true, 0, 0);
    EXPECT_EQ(same.channelSamples(), buffer.channelSamples());
}

TEST(PcmBufferTest, ChannelSamplesFollowTheStride)
{
    AudioFormat format = *AudioFormat::standard(16000, 2);
    format.interleaved = true;
    auto buffer = PcmBuffer::create(format, 4);
    ASSERT_TRUE(buffer);
    EXPECT_EQ(buffer->stride(), 2u);
    // Interleaved channels share one block: channel 0's pointer reaches all eight floats, and
    // channel 1 starts one float later.
    float* base = buffer->floatChannelData(0);
    for (int i = 0; i < 8; ++i)
        base[i] = float(i);
    // A created buffer has capacity but no frames, and writing through the pointer does not change
    // that; the length has to be set before the samples can be read back.
    buffer->setFrameLength(4);
    const auto channels = buffer->channelSamples();
    ASSERT_TRUE(channels);
    EXPECT_EQ(channels->at(0), (std::vector<float>{0, 2, 4, 6}));
    EXPECT_EQ(channels->at(1), (std::vector<float>{1, 3, 5, 7}));

    AudioFormat ints = *AudioFormat::standard(16000, 1);
    ints.commonFormat = PcmCommonFormat::int16;
    // Integer samples are not converted: the float view is simply absent.
    EXPECT_FALSE(PcmBuffer::create(ints, 4)->channelSamples());
}

TEST(AudioFileTest, ReadsWritesAndTrims)
{
    velm::test::TempDir dir;
    const QString source = velm::test::makeSpeechFile(dir.path(), "in.wav", 22050, 2);
    AudioFile file(source);
    EXPECT_EQ(file.fileFormat().sampleRate, 22050);
    EXPECT_EQ(file.processingFormat().channelCount, 2u);
    auto channels = file.readChannelSamples();
    ASSERT_TRUE(channels);
    EXPECT_EQ(channels->size(), 2u);
    EXPECT_EQ(std::int64_t(channels->at(0).size()), file.length());
    EXPECT_NEAR(file.duration(), double(file.length()) / 22050, 1e-9);

    // Written as CAF whatever the extension asked for, except CAF in capitals.
    auto copy = file.trimmedAndFadedCopy(dir.filePath("cut.wav"), 0.5, 1.5, 0.1, 0.1);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->path(), dir.filePath("cut.caf"));
    EXPECT_FALSE(QFile::exists(dir.filePath("cut.wav")));
    // From 0.5 s to 1.5 s is one second, 22050 frames at the source's own rate; the fades lie
    // within the cut and add no length.
    EXPECT_EQ(copy->length(), 22050);
    EXPECT_EQ(copy->fileFormat().channelCount, 2u);
    auto upper = file.trimmedAndFadedCopy(dir.filePath("CUT2.CAF"), 0, 1, 0, 0);
    ASSERT_TRUE(upper);
    EXPECT_EQ(upper->path(), dir.filePath("CUT2.CAF"));
    // Without fades the samples are the input's.
    const auto trimmed = upper->readChannelSamples();
    ASSERT_TRUE(trimmed);
    // The cut starts at 0, so index i means the same frame in both files. Exact equality holds
    // only because nothing is faded or resampled.
    for (std::size_t i = 0; i < 22050; ++i)
        ASSERT_EQ(trimmed->at(1)[i], channels->at(1)[i]);

    // A reversed range is reported by an empty result, while an unwritable target and a missing
    // source throw, each its own type.
    EXPECT_FALSE(file.trimmedAndFadedCopy(dir.filePath("bad.caf"), 1.0, 0.5, 0, 0));
    EXPECT_THROW(AudioFile::writeToNewFile(*upper->readIntoBuffer(), "/nonexistent-folder/x.caf"), Error);
    EXPECT_THROW(AudioFile(dir.filePath("missing.wav")), MediaDecodeError);
}
