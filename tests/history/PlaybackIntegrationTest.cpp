// Plays a short recording through a real PulseAudio daemon started by the
// test, with a null sink as the only output.
#include "history/RecordingPlaybackManager.h"

#include "audio/WavFile.h"
#include "platform/linux/PulseAudioPlayback.h"
#include "support/EventLoop.h"
#include "support/SkipOrFail.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include <cmath>

namespace velm {
namespace {

// Each test gets its own daemon, socket and directories under m_dir. SetUp waits until the daemon
// answers, the test body builds the player and then the manager on top of it, and TearDown takes
// them down in reverse.
class PlaybackIntegrationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty())
            SKIP_OR_FAIL_UNDER_CI("pulseaudio is not installed");
        if (QStandardPaths::findExecutable(QStringLiteral("pactl")).isEmpty())
            SKIP_OR_FAIL_UNDER_CI("pactl is not installed");
        QDir().mkpath(m_dir.filePath("runtime"));
        QDir().mkpath(m_dir.filePath("xdg"));
        // The XDG convention wants the runtime directory accessible to its owner alone, hence mode
        // 0700.
        QFile::setPermissions(m_dir.filePath("xdg"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        const QString socket = m_dir.filePath("native");
        // These must be set before the daemon starts: it inherits them, as does every pactl run,
        // and the player in this process reads the same environment. PULSE_SERVER names the socket
        // the daemon is told to open below, so clients reach this daemon and not one of the user's
        // session.
        qputenv("HOME", m_dir.path().toLocal8Bit());
        qputenv("PULSE_RUNTIME_PATH", m_dir.filePath("runtime").toLocal8Bit());
        qputenv("XDG_RUNTIME_DIR", m_dir.filePath("xdg").toLocal8Bit());
        qputenv("PULSE_SERVER", ("unix:" + socket).toLocal8Bit());
        m_daemon.setProcessChannelMode(QProcess::MergedChannels);
        // With -n no default script is loaded, so the two modules given here are all the daemon
        // starts with. Staying in the foreground keeps it a child that m_daemon can watch and
        // stop, and the negative idle time stops it from exiting while no client is connected.
        m_daemon.start(QStringLiteral("pulseaudio"),
                       {"--daemonize=no", "--exit-idle-time=-1", "-n", "--use-pid-file=no", "--disable-shm=yes",
                        "--load=module-null-sink sink_name=speakers",
                        QStringLiteral("--load=module-native-protocol-unix auth-anonymous=1 socket=%1").arg(socket)});
        if (!m_daemon.waitForStarted(5000))
            SKIP_OR_FAIL_UNDER_CI("pulseaudio could not be started");
        // A daemon that exits early also ends the wait, so its state is checked again afterwards.
        const bool ready =
            test::waitUntil([&] { return pactl({"info"}) == 0 || m_daemon.state() == QProcess::NotRunning; }, 10000);
        if (!ready || m_daemon.state() == QProcess::NotRunning)
            SKIP_OR_FAIL_UNDER_CI("pulseaudio did not come up: " << m_daemon.readAll().toStdString());
    }
    void TearDown() override
    {
        // The manager was built on a reference to the player, so it goes first, and both go while
        // the daemon still runs.
        m_manager.reset();
        m_player.reset();
        if (m_daemon.state() != QProcess::NotRunning) {
            m_daemon.terminate();
            if (!m_daemon.waitForFinished(5000))
                m_daemon.kill();
        }
    }
    // Returns pactl's exit code, or -1 if it failed to start, crashed or took over 5 seconds.
    int pactl(const QStringList& arguments)
    {
        QProcess process;
        process.start(QStringLiteral("pactl"), arguments);
        if (!process.waitForFinished(5000))
            return -1;
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    // Members are destroyed in reverse order, so the directory outlives the daemon using it.
    test::TempDir m_dir;
    QProcess m_daemon;
    std::unique_ptr<PulseAudioPlayback> m_player;
    std::unique_ptr<RecordingPlaybackManager> m_manager;
};

TEST_F(PlaybackIntegrationTest, PositionAdvancesAndTheEndIsReached)
{
    const QString folder = m_dir.filePath("recordings/1714554000");
    QDir().mkpath(folder);
    // 16000 * 6 / 5 is 19200 samples, which last 1.2 s at 16 kHz.
    std::vector<float> tone(16000 * 6 / 5); // 1.2 s
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.2f * float(std::sin(double(i) * 0.1));
    ASSERT_TRUE(writeWavFile(tone, QDir(folder).filePath("output.wav"), WavFileOperation::create));
    Recording recording;
    recording.folderPath = folder;
    recording.id = QUuid::createUuid();
    recording.metadata = std::make_shared<RecordingMetadata>();

    m_player = std::make_unique<PulseAudioPlayback>();
    m_manager = std::make_unique<RecordingPlaybackManager>(*m_player);
    auto preparing = m_manager->prepare(recording);
    ASSERT_TRUE(test::waitUntil([&] { return preparing.isReady(); }, 10000));
    ASSERT_TRUE(m_manager->hasPlayer());
    EXPECT_NEAR(m_manager->playbackDuration(), 1.2, 0.01);

    std::vector<double> positions;
    QObject::connect(m_manager.get(), &RecordingPlaybackManager::playbackTimeChanged,
                     [&](double seconds) { positions.push_back(seconds); });
    auto playing = m_manager->play(0.2f);
    ASSERT_TRUE(test::waitUntil([&] { return playing.isReady(); }, 5000));
    EXPECT_TRUE(m_manager->playbackActive());
    ASSERT_TRUE(test::waitUntil([&] { return m_manager->playbackTime() > 0.5; }, 5000));
    ASSERT_TRUE(test::waitUntil([&] { return !m_manager->playbackActive(); }, 5000)) << "the end was never reached";
    EXPECT_NEAR(m_manager->playbackTime(), 1.2, 0.05);
    // Guards the begin() + 1 below and leaves at least two positions to compare once the first is
    // left out.
    ASSERT_GE(positions.size(), 3u);
    EXPECT_TRUE(std::is_sorted(positions.begin() + 1, positions.end()));

    // Played again from a seek, then paused: the position stays.
    auto again = m_manager->play(0.1f);
    ASSERT_TRUE(test::waitUntil([&] { return again.isReady(); }, 5000));
    ASSERT_TRUE(test::waitUntil([&] { return m_manager->playbackTime() > 0.3; }, 5000));
    m_manager->pause();
    const double paused = m_manager->playbackTime();
    // The condition never holds, so this simply lets 200 ms pass in which a running position would
    // move.
    test::waitUntil([] { return false; }, 200);
    EXPECT_EQ(m_manager->playbackTime(), paused);
    // Shows the pause came before the end, where the position would have stood still anyway.
    EXPECT_LT(paused, 1.2);
    EXPECT_FALSE(m_player->isPlaying());
}

} // namespace
} // namespace velm
