// The meeting playback engine on a scripted sink: positions heard, seeks,
// the end, faster rates and the file shared between two engines.
#include "meeting/session/MeetingPlaybackEngine.h"

#include "audio/OpusOggStreamEncoder.h"
#include "platform/fake/ScriptedStreamingPlayback.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "util/Logger.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace velm {
namespace {

// Before each test the fixture encodes a 3 s tone at 16 kHz to Ogg Opus and decodes it into a
// playback file. Tests build engines on that one file through engine() and drive them by pulling
// frames from the scripted sink, so time passes only when consume() is called.
class MeetingPlaybackEngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Logger::shared().setSinks({m_log});
        const QString source = m_dir.filePath(QStringLiteral("output.ogg"));
        {
            std::vector<float> tone(3 * 16000);
            for (std::size_t i = 0; i < tone.size(); ++i)
                tone[i] = 0.4f * float(std::sin(2 * M_PI * 300.0 * double(i) / 16000.0));
            // The encoder lives in its own block so that it is finished and destroyed before
            // decode() opens the same file.
            OpusOggStreamEncoder encoder(16000, source);
            encoder.append(tone);
            encoder.finish();
        }
        QDir().mkpath(m_dir.filePath(QStringLiteral("files")));
        m_prepared = MeetingPreparedAudio::decode(source, m_dir.filePath(QStringLiteral("files")));
    }
    void TearDown() override { Logger::shared().setSinks({}); }

    // Gives the engine its sink and hands the test a borrowed pointer to it. That pointer is good
    // only while the engine lives, so tests check the engine before they use it.
    std::unique_ptr<MeetingPlaybackEngine> engine(bool owns, ScriptedStreamingPlayback*& sink)
    {
        auto output = std::make_unique<ScriptedStreamingPlayback>();
        // Taken before the move below, after which output is null.
        sink = output.get();
        return MeetingPlaybackEngine::create(m_prepared, owns, std::move(output));
    }

    test::TempDir m_dir;
    MeetingPreparedAudio m_prepared;
    std::shared_ptr<test::CapturedLogLines> m_log = std::make_shared<test::CapturedLogLines>();
};

TEST_F(MeetingPlaybackEngineTest, PositionIsWhatWasHeard)
{
    ScriptedStreamingPlayback* sink = nullptr;
    auto player = engine(true, sink);
    ASSERT_TRUE(player);
    EXPECT_FALSE(player->playbackState().playing);
    player->play(0);
    EXPECT_TRUE(player->playbackRequested());
    EXPECT_TRUE(player->playbackState().playing);
    // At 16 kHz 8000 frames are 0.5 s, the position expected next.
    sink->consume(8000);
    EXPECT_DOUBLE_EQ(player->playbackState().position, 0.5);
    player->pause();
    // A paused sink hands out no frames, so the position has to stay at 0.5.
    EXPECT_EQ(sink->consume(100), 0u);
    EXPECT_FALSE(player->playbackState().playing);
    EXPECT_DOUBLE_EQ(player->playbackState().position, 0.5);

    // Not a number changes nothing; a negative start plays from the start.
    player->play(std::numeric_limits<double>::quiet_NaN());
    EXPECT_FALSE(player->playbackState().playing);
    EXPECT_DOUBLE_EQ(player->playbackState().position, 0.5);
    player->play(-3);
    EXPECT_TRUE(player->playbackState().playing);
    EXPECT_DOUBLE_EQ(player->playbackState().position, 0);
    EXPECT_EQ(m_log->count("[SEEK] file player requested -3, position 0, playing true"), 1);

    // The samples played are the file's, from where playing began.
    sink->heard.clear();
    // heard was cleared just before, so its first sample is the first one played from 1.0 s.
    player->play(1.0);
    sink->consume(160);
    QFile file(m_prepared.path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file has a 58-byte header and 4 bytes a sample, so second 1 begins at byte 58 + 64000 =
    // 64058.
    file.seek(58 + 16000 * 4);
    const QByteArray expected = file.read(160 * 4);
    // Compared byte for byte: at normal rate the floats reach the sink unchanged.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(sink->heard.data()), 160 * 4), expected);
}

TEST_F(MeetingPlaybackEngineTest, TheEndAndSeeksPastIt)
{
    ScriptedStreamingPlayback* sink = nullptr;
    auto player = engine(true, sink);
    ASSERT_TRUE(player);
    // A start past the end is clamped to the duration and counts as already ended, not as a failed
    // start, so no error is logged.
    player->play(m_prepared.duration + 5);
    EXPECT_FALSE(player->playbackRequested());
    EXPECT_FALSE(player->playbackState().playing);
    EXPECT_DOUBLE_EQ(player->playbackState().position, m_prepared.duration);
    EXPECT_EQ(m_log->count("Meeting playback could not start"), 0);

    player->play(m_prepared.duration - 0.25);
    // About 4000 frames are left after the seek; asking for 16000 runs the sink dry and ends
    // playback.
    sink->consume(16000);
    const auto end = player->playbackState();
    EXPECT_FALSE(end.playing);
    EXPECT_DOUBLE_EQ(end.position, m_prepared.duration);
    // Playing again after the end starts where asked.
    player->play(0);
    EXPECT_TRUE(player->playbackState().playing);
    EXPECT_DOUBLE_EQ(player->playbackState().position, 0);
}

TEST_F(MeetingPlaybackEngineTest, FasterRatesCoverMoreOfTheRecording)
{
    ScriptedStreamingPlayback* sink = nullptr;
    auto player = engine(true, sink);
    ASSERT_TRUE(player);
    player->setRate(2.0f);
    player->play(0);
    sink->consume(8000); // half a second heard
    EXPECT_NEAR(player->playbackState().position, 1.0, 0.02);
    player->setRate(1.5f);
    EXPECT_TRUE(player->playbackState().playing);
    sink->consume(8000);
    // Changing the rate keeps the position reached: 1.0 s plus 0.5 s heard at 1.5x gives 1.75 s.
    EXPECT_NEAR(player->playbackState().position, 1.75, 0.02);
    // The sound is stretched, not skipped: half a second at 1.5x is 8000
    // frames of audio, not silence.
    float loudest = 0;
    for (std::size_t i = sink->heard.size() - 8000; i < sink->heard.size(); ++i)
        loudest = std::max(loudest, std::fabs(sink->heard[i]));
    EXPECT_GT(loudest, 0.2f);

    // The whole recording at 2x takes half its frames.
    player->setRate(2.0f);
    player->play(0);
    std::size_t frames = 0;
    // consume() returns 0 once the recording has run out, which ends the loop.
    while (std::size_t got = sink->consume(1600))
        frames += got;
    // About 3 s at 2x is some 24000 frames; the stretching may differ by 3% of the full length,
    // about 1440 frames.
    EXPECT_NEAR(double(frames), m_prepared.duration * 16000 / 2, m_prepared.duration * 16000 * 0.03);
    EXPECT_DOUBLE_EQ(player->playbackState().position, m_prepared.duration);
}

TEST_F(MeetingPlaybackEngineTest, TheSampleEnginePlaysOnWhenTheOwnerDeletesTheFile)
{
    ScriptedStreamingPlayback* ownerSink = nullptr;
    ScriptedStreamingPlayback* sampleSink = nullptr;
    auto owner = engine(true, ownerSink);
    auto sample = engine(false, sampleSink);
    ASSERT_TRUE(owner);
    ASSERT_TRUE(sample);
    sample->play(0.5);
    sampleSink->consume(1600);
    // Destroying the owning engine deletes the file, while the second engine goes on reading what
    // it already has open.
    owner.reset();
    EXPECT_FALSE(QFile::exists(m_prepared.path));
    EXPECT_EQ(sampleSink->consume(16000), 16000u);
    // Started at 0.5 s and heard 1600 + 16000 frames, 1.1 s, so it stands at 1.6 s.
    EXPECT_NEAR(sample->playbackState().position, 1.6, 1e-9);
    sample.reset();

    // An engine that does not own the file leaves it.
    ScriptedStreamingPlayback* sink = nullptr;
    MeetingPreparedAudio other = MeetingPreparedAudio::decode(m_dir.filePath(QStringLiteral("output.ogg")),
                                                              m_dir.filePath(QStringLiteral("files")));
    // engine() builds from m_prepared, whose file was deleted above, so the fresh copy takes its
    // place.
    m_prepared = other;
    engine(false, sink).reset();
    EXPECT_TRUE(QFile::exists(other.path));
}

TEST_F(MeetingPlaybackEngineTest, AFileThatCannotBePlayedGivesNoEngine)
{
    MeetingPreparedAudio missing = m_prepared;
    missing.path = m_dir.filePath(QStringLiteral("missing.wav"));
    auto output = std::make_unique<ScriptedStreamingPlayback>();
    EXPECT_FALSE(MeetingPlaybackEngine::create(missing, true, std::move(output)));
    auto refusing = std::make_unique<ScriptedStreamingPlayback>();
    refusing->openSucceeds = false;
    EXPECT_FALSE(MeetingPlaybackEngine::create(m_prepared, true, std::move(refusing)));
    // A failed create() leaves the file alone even when it was asked to own it.
    EXPECT_TRUE(QFile::exists(m_prepared.path));
    EXPECT_EQ(m_log->count("[MeetingPlayback] couldn't open the prepared audio"), 2);
}

} // namespace
} // namespace velm
