// Programs playing and recording on a real PulseAudio daemon started by the
// test, as the audio-clients provider and the hardware view report them.
#include "audio/SystemAudioHardware.h"
#include "platform/linux/PulseAudioClients.h"
#include "platform/linux/PulseAudioPlayback.h"
#include "support/EventLoop.h"
#include "support/SkipOrFail.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <atomic>

namespace velm {
namespace {

// Runs a private PulseAudio daemon for each test and checks what the client list and the hardware
// view say about the streams on it. SetUp points the environment at a socket in a temporary
// directory, starts the daemon and creates the client list last. The tests then add pacat
// processes, or a playback inside the test process, and streamOf picks their streams out of the
// list by process ID and direction. Streams come and go asynchronously, so the tests poll for them
// with a time limit.
class AudioClientsIntegrationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* tool : {"pulseaudio", "pactl", "pacat"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                SKIP_OR_FAIL_UNDER_CI(tool << " is not installed");
        }
        QDir().mkpath(m_dir.filePath("runtime"));
        const QString socket = m_dir.filePath("native");
        // Child processes inherit this environment and the PulseAudio client library reads
        // PULSE_SERVER, so the daemon, pactl, pacat and the clients in this process all meet on
        // the one socket, apart from any server of the desktop session. It has to be set before
        // the first of them starts.
        qputenv("HOME", m_dir.path().toLocal8Bit());
        qputenv("PULSE_RUNTIME_PATH", m_dir.filePath("runtime").toLocal8Bit());
        qputenv("PULSE_SERVER", ("unix:" + socket).toLocal8Bit());
        m_daemon.setProcessChannelMode(QProcess::MergedChannels);
        m_daemon.start(QStringLiteral("pulseaudio"),
                       {"--daemonize=no", "--exit-idle-time=-1", "-n", "--use-pid-file=no", "--disable-shm=yes",
                        "--load=module-null-sink sink_name=speakers",
                        QStringLiteral("--load=module-native-protocol-unix auth-anonymous=1 socket=%1").arg(socket)});
        if (!m_daemon.waitForStarted(5000))
            SKIP_OR_FAIL_UNDER_CI("pulseaudio could not be started");
        const bool ready = test::waitUntil(
            [&] {
                QProcess info;
                info.start(QStringLiteral("pactl"), {"info"});
                // A daemon that exits also ends the wait, so a failed start does not use up the
                // ten seconds. A true result can therefore mean either outcome, which is why the
                // state is looked at again below.
                return (info.waitForFinished(5000) && info.exitCode() == 0) || m_daemon.state() == QProcess::NotRunning;
            },
            10000);
        if (!ready || m_daemon.state() == QProcess::NotRunning)
            SKIP_OR_FAIL_UNDER_CI("pulseaudio did not come up: " << m_daemon.readAll().toStdString());
        m_clients = std::make_unique<PulseAudioClients>();
    }

    // GoogleTest calls this even when SetUp failed, so processes are checked for running first and
    // m_clients may still be null. The daemon goes last, after everything that is connected to it.
    void TearDown() override
    {
        for (QProcess* program : {&m_player, &m_recorder}) {
            if (program->state() != QProcess::NotRunning) {
                program->kill();
                program->waitForFinished(3000);
            }
        }
        m_clients.reset();
        if (m_daemon.state() != QProcess::NotRunning) {
            m_daemon.kill();
            m_daemon.waitForFinished(3000);
        }
    }

    // Empty both when there is no list to read and when nothing in it matches, so a caller polling
    // for a value simply tries again in either case.
    std::optional<AudioClientStream> streamOf(qint64 pid, AudioClientStream::Direction direction)
    {
        const auto streams = m_clients->streams();
        if (!streams)
            return std::nullopt;
        for (const AudioClientStream& stream : *streams) {
            if (stream.processID == pid && stream.direction == direction)
                return stream;
        }
        return std::nullopt;
    }

    test::TempDir m_dir;
    // The server's events reach the listener on the client's own thread
    // until the clients are gone in TearDown, after the test's body.
    std::atomic<int> m_changes = 0;
    QProcess m_daemon;
    QProcess m_player;
    QProcess m_recorder;
    std::unique_ptr<PulseAudioClients> m_clients;
};

TEST_F(AudioClientsIntegrationTest, AnotherProgramPlayingAndRecordingAppearsAndLeaves)
{
    m_clients->setChangeListener([this] { ++m_changes; });
    SystemAudioHardware hardware(*m_clients, QCoreApplication::applicationPid());
    ASSERT_TRUE(m_clients->streams());
    EXPECT_FALSE(hardware.otherProcessIsPlaying());

    // A player fed silence without end, as another program.
    m_player.setStandardInputFile(QStringLiteral("/dev/zero"));
    m_player.start(QStringLiteral("pacat"), {"--playback", "--device=speakers", "--client-name=Other player"});
    ASSERT_TRUE(m_player.waitForStarted(5000));
    ASSERT_TRUE(test::waitUntil(
        [&] { return streamOf(m_player.processId(), AudioClientStream::Direction::playback).has_value(); }, 10000));
    const auto played = streamOf(m_player.processId(), AudioClientStream::Direction::playback);
    EXPECT_EQ(played->processBinary, "pacat");
    EXPECT_EQ(played->applicationName, "Other player");
    EXPECT_FALSE(played->corked);
    EXPECT_TRUE(test::waitUntil([&] { return hardware.otherProcessIsPlaying(); }, 5000));
    EXPECT_GT(m_changes.load(), 0) << "told by the server, not found by polling";

    m_recorder.setStandardOutputFile(QProcess::nullDevice());
    // PulseAudio gives a null sink a monitor source, here speakers.monitor, so recording works on
    // a machine without a microphone.
    m_recorder.start(QStringLiteral("pacat"), {"--record", "--device=speakers.monitor"});
    ASSERT_TRUE(m_recorder.waitForStarted(5000));
    EXPECT_TRUE(test::waitUntil(
        [&] { return streamOf(m_recorder.processId(), AudioClientStream::Direction::recording).has_value(); }, 10000));

    m_player.kill();
    m_player.waitForFinished(3000);
    // The recorder is still running at this point, so this also shows that a program that only
    // records does not count as playing.
    EXPECT_TRUE(test::waitUntil([&] { return !hardware.otherProcessIsPlaying(); }, 10000));
}

TEST_F(AudioClientsIntegrationTest, OurOwnPlaybackIsRecognisedByOurProcessID)
{
    SystemAudioHardware hardware(*m_clients, QCoreApplication::applicationPid());
    PulseAudioPlayback playback;
    // 192000 samples at 48000 a second on one channel make four seconds of silence.
    ASSERT_TRUE(playback.load(std::vector<float>(48000 * 4, 0.0F), {48000, 1}));
    ASSERT_TRUE(playback.play());
    // Waiting for our own stream gives the next check its meaning: with an empty list it would
    // pass without recognising anything.
    ASSERT_TRUE(test::waitUntil(
        [&] {
            return streamOf(QCoreApplication::applicationPid(), AudioClientStream::Direction::playback).has_value();
        },
        10000));
    EXPECT_FALSE(hardware.otherProcessIsPlaying());
    EXPECT_EQ(hardware.ownInstancePIDs(), std::vector<int64_t>{QCoreApplication::applicationPid()});
    EXPECT_FALSE(hardware.otherInstanceIsRunning());
}

} // namespace
} // namespace velm
