/*
 * Drives the playback manager against a scripted player and real audio files in a temporary
 * folder. Each test builds a recording, runs the manager's coroutines to completion through
 * `finish`, then compares the manager's state with that of the player. Time moves when a test
 * calls `advance` on the player, so positions can be predicted exactly. A recording must be
 * prepared before `play` has anything to act on, and `stopPlayback` clears the current one.
 */
#include "history/RecordingPlaybackManager.h"

#include "audio/OpusOggStreamEncoder.h"
#include "audio/WavFile.h"
#include "platform/fake/ScriptedAudioPlayback.h"
#include "support/EventLoop.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFileInfo>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include <cmath>

namespace velm {
namespace {

// Waits up to ten seconds for the task. The ASSERT returns from this helper alone, so after a
// timeout the calling test still runs on with its next line.
template <typename T> void finish(QCoro::Task<T>&& task)
{
    ASSERT_TRUE(test::waitUntil([&] { return task.isReady(); }, 10000));
}

class RecordingPlaybackManagerTest : public ::testing::Test {
protected:
    /// A recording folder with `seconds` of a 16 kHz tone in output.wav.
    Recording recordingOf(const QString& name, double seconds)
    {
        const QString folder = m_dir.filePath(name);
        QDir().mkpath(folder);
        // 2.0 seconds give 32000 samples. 0 seconds give an empty vector, and then the folder
        // exists without an output.wav.
        std::vector<float> samples(std::size_t(seconds * 16000));
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = 0.2f * float(std::sin(double(i) * 0.1));
        if (seconds > 0) {
            EXPECT_TRUE(writeWavFile(samples, QDir(folder).filePath("output.wav"), WavFileOperation::create));
        }
        Recording recording;
        recording.folderPath = folder;
        recording.id = QUuid::createUuid();
        recording.metadata = std::make_shared<RecordingMetadata>();
        return recording;
    }

    test::TempDir m_dir;
    ScriptedAudioPlayback m_player;
    // Holds a reference to m_player, so it has to be declared after it: members are destroyed in
    // reverse order and the manager goes first.
    RecordingPlaybackManager m_manager{m_player};
};

TEST_F(RecordingPlaybackManagerTest, PlaysPausesSeeksAndStopsAtTheEnd)
{
    const Recording first = recordingOf("first", 2.0);
    finish(m_manager.prepare(first));
    EXPECT_NEAR(m_manager.playbackDuration(), 2.0, 0.01);
    EXPECT_EQ(m_manager.currentRecordingID(), first.id);

    finish(m_manager.play(0.5f));
    EXPECT_TRUE(m_manager.playbackActive());
    m_player.advance(0.3);
    // Started at 0.5 and advanced by 0.3, so 0.8 is expected. The manager's time is waited for,
    // not read at once, because it may follow the player with a delay.
    ASSERT_TRUE(test::waitUntil([&] { return std::abs(m_manager.playbackTime() - 0.8) < 1e-6; }));

    // Preparing the same recording again keeps the player and the position.
    finish(m_manager.prepare(first));
    EXPECT_EQ(m_player.loads, 1);
    EXPECT_TRUE(m_manager.playbackActive());

    m_manager.pause();
    EXPECT_FALSE(m_manager.playbackActive());
    EXPECT_NEAR(m_manager.playbackTime(), 0.8, 1e-6);

    // A seek while playing goes on from there; the end stops the timer.
    finish(m_manager.play(1.0f));
    finish(m_manager.play(1.5f));
    // 1.5 plus 5 lies far beyond the 2.0 second file, yet the time reported afterwards must be the
    // duration, not 6.5.
    m_player.advance(5);
    ASSERT_TRUE(test::waitUntil([&] { return !m_manager.playbackActive(); }));
    EXPECT_NEAR(m_manager.playbackTime(), 2.0, 0.01);

    // Another recording starts from nothing.
    finish(m_manager.prepare(recordingOf("second", 1.0)));
    EXPECT_EQ(m_player.loads, 2);
    EXPECT_EQ(m_manager.playbackTime(), 0);
    EXPECT_NEAR(m_manager.playbackDuration(), 1.0, 0.01);
    m_manager.stopPlayback();
    EXPECT_FALSE(m_manager.currentRecording().has_value());
    EXPECT_EQ(m_manager.playbackDuration(), 0);
}

TEST_F(RecordingPlaybackManagerTest, RecordingsThatCannotBePlayedDoNotShowAsPlaying)
{
    // Nothing current: nothing happens.
    finish(m_manager.play(0));
    EXPECT_FALSE(m_manager.playbackActive());

    // No audio file: current, no player, not playing.
    const Recording silent = recordingOf("silent", 0);
    finish(m_manager.prepare(silent));
    EXPECT_EQ(m_manager.currentRecordingID(), silent.id);
    EXPECT_FALSE(m_manager.hasPlayer());
    finish(m_manager.play(0));
    EXPECT_FALSE(m_manager.playbackActive());

    // The sound server refuses the stream.
    m_player.loadSucceeds = false;
    // The WAV file itself is valid here, so the missing player can come only from the failed load.
    finish(m_manager.prepare(recordingOf("refused", 1.0)));
    EXPECT_FALSE(m_manager.hasPlayer());
    finish(m_manager.play(0.2f));
    EXPECT_FALSE(m_manager.playbackActive());
}

TEST_F(RecordingPlaybackManagerTest, PlayWhileTheAudioLoadsStartsOnceItIsLoaded)
{
    const Recording recording = recordingOf("pending", 1.0);
    // Both tasks are started before either is waited for, so `play` is called while `prepare` may
    // still be loading. They are kept in variables because a task has to stay alive until it is
    // ready.
    auto preparing = m_manager.prepare(recording);
    auto playing = m_manager.play(0.25f);
    finish(std::move(preparing));
    finish(std::move(playing));
    EXPECT_TRUE(m_player.isPlaying());
    EXPECT_NEAR(m_player.currentTime(), 0.25, 1e-6);
    EXPECT_TRUE(m_manager.playbackActive());
}

} // namespace
} // namespace velm

namespace velm {
namespace {

TEST_F(RecordingPlaybackManagerTest, OggRecordingsPlayFromTheirConvertedAudio)
{
    // Zero seconds means no output.wav, which leaves the Ogg file written below as the only audio
    // to prepare from.
    Recording recording = recordingOf("ogg", 0);
    {
        // The inner block destroys the encoder before `prepare` opens the file.
        OpusOggStreamEncoder encoder(16000, QDir(recording.folderPath).filePath("output.ogg"));
        encoder.append(std::vector<float>(16000, 0.1f));
        encoder.finish();
    }
    finish(m_manager.prepare(recording));
    EXPECT_TRUE(m_manager.hasPlayer());
    // 16000 samples at 16000 Hz are one second; the tolerance is wider than for the plain WAV
    // files above.
    EXPECT_NEAR(m_manager.playbackDuration(), 1.0, 0.03);
    EXPECT_TRUE(QFileInfo::exists(QDir(recording.folderPath).filePath("output-converted.wav")));
}

} // namespace
} // namespace velm
