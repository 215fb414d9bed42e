// The alert volume on a private PulseAudio daemon started by the test.
#include "platform/linux/PulseAlertVolume.h"
#include "support/EventLoop.h"
#include "support/SkipOrFail.h"
#include "support/TaskOutcome.h"
#include "support/TempDir.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace velm;

namespace {

// Each test gets its own daemon with a null sink, so neither sound hardware nor the user's own
// sound server is involved. The temporary directory holds the socket and the runtime files, and it
// is declared first so that it is deleted last.
class PulseAlertVolumeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Skipping here leaves the daemon unstarted, and TearDown still runs after a skip; that is
        // why it looks at the process state first.
        if (QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty())
            SKIP_OR_FAIL_UNDER_CI("pulseaudio is not installed");
        QDir().mkpath(dir.filePath(QStringLiteral("runtime")));
        QDir().mkpath(dir.filePath(QStringLiteral("xdg")));
        // The runtime directory is open to its owner alone, as the XDG rules demand.
        QFile::setPermissions(dir.filePath(QStringLiteral("xdg")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        const QString socket = dir.filePath(QStringLiteral("native"));
        // The environment has to be set before the start, because the daemon inherits it.
        // PULSE_SERVER also leads clients in this process to the private socket.
        qputenv("HOME", dir.path().toLocal8Bit());
        qputenv("PULSE_RUNTIME_PATH", dir.filePath(QStringLiteral("runtime")).toLocal8Bit());
        qputenv("XDG_RUNTIME_DIR", dir.filePath(QStringLiteral("xdg")).toLocal8Bit());
        qputenv("PULSE_SERVER", ("unix:" + socket).toLocal8Bit());
        daemon.setProcessChannelMode(QProcess::MergedChannels);
        // The -n option keeps the default script from loading, so only the modules named here are
        // present. An idle time of -1 stops the daemon from quitting while no client is connected.
        daemon.start(QStringLiteral("pulseaudio"),
                     {QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"), QStringLiteral("-n"),
                      QStringLiteral("--use-pid-file=no"), QStringLiteral("--disable-shm=yes"),
                      QStringLiteral("--load=module-null-sink sink_name=speakers"),
                      QStringLiteral("--load=module-stream-restore"),
                      QStringLiteral("--load=module-native-protocol-unix auth-anonymous=1 socket=%1").arg(socket)});
        ASSERT_TRUE(daemon.waitForStarted(5000));
        // The wait also ends when the daemon dies early, so a bad start does not use up the ten
        // seconds. The next assertion tells the two endings apart and prints the daemon's output.
        ASSERT_TRUE(
            test::waitUntil([&] { return QFile::exists(socket) || daemon.state() == QProcess::NotRunning; }, 10000));
        ASSERT_EQ(daemon.state(), QProcess::Running) << daemon.readAll().toStdString();
    }
    void TearDown() override
    {
        // The client goes first, while the daemon it talks to is still running.
        volume.reset();
        if (daemon.state() != QProcess::NotRunning) {
            daemon.terminate();
            if (!daemon.waitForFinished(5000))
                daemon.kill();
        }
    }

    test::TempDir dir;
    QProcess daemon;
    std::unique_ptr<PulseAlertVolume> volume = std::make_unique<PulseAlertVolume>();
};

} // namespace

TEST_F(PulseAlertVolumeTest, MutesTheEventRoleAndSetsItBack)
{
    // The volume is passed as an argument because a coroutine lambda's captures would die with the
    // lambda object, while its parameters live in the coroutine frame.
    test::waitForValue([](PulseAlertVolume& volume) -> QCoro::Task<bool> {
        co_await volume.setVolume(35, {});
        co_return true;
    }(*volume));
    // Muting returns the volume that was in force before: 35 the first time, then 0, because the
    // role is already muted.
    EXPECT_EQ(test::waitForValue(volume->mute({})), 35);
    EXPECT_EQ(test::waitForValue(volume->mute({})), 0);
    test::waitForValue([](PulseAlertVolume& volume) -> QCoro::Task<bool> {
        co_await volume.setVolume(100, {});
        co_return true;
    }(*volume));
    EXPECT_EQ(test::waitForValue(volume->mute({})), 100);
}

// Nothing listens at this path, so the task has to end with an exception; a returned volume would
// look like a successful mute.
TEST(PulseAlertVolumeUnreachable, ReportsFailureInsteadOfSuccess)
{
    qputenv("PULSE_SERVER", "unix:/nonexistent/velm-test-socket");
    PulseAlertVolume volume;
    auto outcome = test::waitForOutcome(volume.mute({}));
    EXPECT_TRUE(std::holds_alternative<std::exception_ptr>(outcome));
}
