#include "dictation/RecorderDictationAdapter.h"
#include "audio/OggOpusReader.h"
#include "audio/OpusOggStreamEncoder.h"
#include "audio/Recorder.h"
#include "support/TaskOutcome.h"
#include "support/TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace velm {
namespace {

using test::waitForValue;

/// A recorder with no capture behind it: the test plays the microphone
/// into the live encoder itself.
class RecorderDictationAdapterTest : public ::testing::Test {
protected:
    std::shared_ptr<OpusOggStreamEncoder> attachEncoderWithSpeech(int seconds)
    {
        auto encoder = std::make_shared<OpusOggStreamEncoder>(16000);
        for (int block = 0; block < seconds * 50; ++block) {
            std::vector<float> samples(320);
            for (size_t i = 0; i < samples.size(); ++i)
                samples[i] =
                    0.3f * float(std::sin(2 * std::numbers::pi * 440.0 * double(block * 320 + int(i)) / 16000.0));
            encoder->append(std::move(samples));
        }
        m_recorder.setOpusStreamEncoder(encoder);
        return encoder;
    }

    test::TempDir m_dir;
    Recorder m_recorder{Recorder::Dependencies{}};
    RecorderDictationAdapter m_adapter{m_recorder};
};

TEST_F(RecorderDictationAdapterTest, HandsOverTheFinishedStreamOnceAndDeletesItsFile)
{
    const auto encoder = attachEncoderWithSpeech(2);
    const QString path = encoder->filePath();
    ASSERT_TRUE(QFile::exists(path));

    const std::optional<QByteArray> audio = waitForValue(m_adapter.takeRecordedOpusAudio(false));
    ASSERT_TRUE(audio);
    EXPECT_TRUE(audio->startsWith("OggS"));
    EXPECT_TRUE(encoder->consumed());
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(m_recorder.takeOpusStreamEncoder(), nullptr);

    // Every appended sample is in the stream: nothing was cut off by the take.
    const QString copy = m_dir.write(QStringLiteral("taken.ogg"), *audio);
    const std::vector<float> decoded = OggOpusReader::decodeFile(copy);
    EXPECT_NEAR(double(decoded.size()), 32000.0, 320.0);
    double energy = 0;
    for (size_t i = decoded.size() - 16000; i < decoded.size() - 800; ++i)
        energy += double(decoded[i]) * decoded[i];
    EXPECT_GT(energy / 15200.0, 0.02); // the tone, not silence, up to the end

    // A retry of the same recording finds the stream already taken.
    EXPECT_FALSE(waitForValue(m_adapter.takeRecordedOpusAudio(false)));
}

TEST_F(RecorderDictationAdapterTest, TrimmedSamplesSendNothingButStillEndTheStream)
{
    const auto encoder = attachEncoderWithSpeech(1);
    const QString path = encoder->filePath();

    EXPECT_FALSE(waitForValue(m_adapter.takeRecordedOpusAudio(true)));
    EXPECT_TRUE(encoder->consumed());
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(m_recorder.takeOpusStreamEncoder(), nullptr);
}

TEST_F(RecorderDictationAdapterTest, NoEncoderGivesNoAudio)
{
    EXPECT_FALSE(waitForValue(m_adapter.takeRecordedOpusAudio(false)));
}

} // namespace
} // namespace velm
