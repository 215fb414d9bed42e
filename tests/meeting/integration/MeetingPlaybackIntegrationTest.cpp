// Meeting playback through a PulseAudio daemon of the test's own with a null
// sink: the position follows what the sink consumed, at 1.5x too; the end;
// a seek past it; the sample engine after the owner deleted the file.
#include "audio/OpusOggStreamEncoder.h"
#include "audio/PrivatePulseDaemon.h"
#include "meeting/session/MeetingPlaybackEngine.h"
#include "platform/linux/PulseStreamingPlayback.h"
#include "support/EventLoop.h"
#include "support/LogCapture.h"
#include "support/SkipOrFail.h"
#include "util/Logger.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cmath>

namespace velm::test {
namespace {

class MeetingPlaybackIntegrationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!PrivatePulseDaemon::toolsInstalled({"pulseaudio", "pactl"}))
            SKIP_OR_FAIL_UNDER_CI("pulseaudio or pactl is not installed");
        m_daemon = std::make_unique<PrivatePulseDaemon>(QStringList{"module-null-sink sink_name=speakers"});
        if (!m_daemon->isReady())
            SKIP_OR_FAIL_UNDER_CI("pulseaudio did not come up: " << m_daemon->output());
        Logger::shared().setSinks({m_log});
        const QString source = m_daemon->filePath("output.ogg");
        {
            std::vector<float> tone(8 * 16000);
            for (std::size_t i = 0; i < tone.size(); ++i)
                tone[i] = 0.3f * float(std::sin(2 * M_PI * 300.0 * double(i) / 16000.0));
            OpusOggStreamEncoder encoder(16000, source);
            encoder.append(tone);
            encoder.finish();
        }
        const QString files = m_daemon->filePath("files");
        QDir().mkpath(files);
        m_prepared = MeetingPreparedAudio::decode(source, files);
    }
    void TearDown() override { Logger::shared().setSinks({}); }

    std::unique_ptr<MeetingPlaybackEngine> engine(bool owns)
    {
        return MeetingPlaybackEngine::create(m_prepared, owns, std::make_unique<PulseStreamingPlayback>());
    }

    std::unique_ptr<PrivatePulseDaemon> m_daemon;
    MeetingPreparedAudio m_prepared;
    std::shared_ptr<CapturedLogLines> m_log = std::make_shared<CapturedLogLines>();
};

TEST_F(MeetingPlaybackIntegrationTest, PlaysFasterSeeksAndEnds)
{
    auto player = engine(true);
    ASSERT_TRUE(player);
    player->setRate(1.5f);
    player->play(1.0);
    ASSERT_TRUE(player->playbackState().playing);
    // Two seconds heard at 1.5x cover three seconds of the meeting.
    ASSERT_TRUE(waitUntil([&] { return player->playbackState().position >= 3.9; }, 15000));
    player->pause();
    const double paused = player->playbackState().position;
    EXPECT_GE(paused, 3.9);
    EXPECT_LT(paused, 4.5);
    EXPECT_FALSE(player->playbackState().playing);

    // A seek past the end leaves it stopped, without an error.
    player->play(m_prepared.duration + 1);
    EXPECT_FALSE(player->playbackState().playing);
    EXPECT_EQ(m_log->count("Meeting playback could not start"), 0);

    // Played to the end: stopped at the end.
    player->setRate(2.0f);
    player->play(m_prepared.duration - 0.6);
    ASSERT_TRUE(player->playbackState().playing);
    ASSERT_TRUE(waitUntil([&] { return !player->playbackState().playing; }, 15000));
    EXPECT_DOUBLE_EQ(player->playbackState().position, m_prepared.duration);
}

TEST_F(MeetingPlaybackIntegrationTest, TheSampleEngineOutlivesTheOwnersFile)
{
    auto owner = engine(true);
    auto sample = engine(false);
    ASSERT_TRUE(owner);
    ASSERT_TRUE(sample);
    sample->play(2.0);
    owner.reset();
    EXPECT_FALSE(QFile::exists(m_prepared.path));
    ASSERT_TRUE(waitUntil([&] { return sample->playbackState().position >= 3.0; }, 15000));
    EXPECT_TRUE(sample->playbackState().playing);
}

} // namespace
} // namespace velm::test
