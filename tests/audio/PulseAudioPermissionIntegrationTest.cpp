// The capture permission against a real PulseAudio daemon started by the
// test: granted while the server answers, unknown when none listens.
#include "platform/linux/PulseAudioPermissionProvider.h"
#include "platform/linux/PulseConnection.h"
#include "support/EventLoop.h"
#include "support/SkipOrFail.h"
#include "support/TempDir.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace velm {
namespace {

// Asks PulseAudioPermissionProvider for the capture permission over a PulseConnection, once with a
// daemon running and once without. SetUp only prepares the folder and the environment; a test that
// needs a server calls startDaemon() before it creates its connection. Both tests try the two ways
// of asking: preflight(), which returns a status, and request(), which reports through a callback.
class PulseAudioPermissionIntegrationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* tool : {"pulseaudio", "pactl"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                SKIP_OR_FAIL_UNDER_CI(tool << " is not installed");
        }
        QDir().mkpath(m_dir.filePath("runtime"));
        m_socket = m_dir.filePath("native");
        qputenv("HOME", m_dir.path().toLocal8Bit());
        qputenv("PULSE_RUNTIME_PATH", m_dir.filePath("runtime").toLocal8Bit());
        // Set even when no daemon follows: the test without a server then finds a dead socket path
        // and not the desktop's own sound server.
        qputenv("PULSE_SERVER", ("unix:" + m_socket).toLocal8Bit());
    }

    void startDaemon()
    {
        m_daemon.setProcessChannelMode(QProcess::MergedChannels);
        m_daemon.start(QStringLiteral("pulseaudio"),
                       {"--daemonize=no", "--exit-idle-time=-1", "-n", "--use-pid-file=no", "--disable-shm=yes",
                        "--load=module-null-sink sink_name=speakers",
                        QStringLiteral("--load=module-native-protocol-unix auth-anonymous=1 socket=%1").arg(m_socket)});
        if (!m_daemon.waitForStarted(5000))
            SKIP_OR_FAIL_UNDER_CI("pulseaudio could not be started");
        const auto serverAnswers = [] {
            QProcess pactl;
            pactl.start(QStringLiteral("pactl"), {QStringLiteral("info")});
            return pactl.waitForFinished(5000) && pactl.exitStatus() == QProcess::NormalExit && pactl.exitCode() == 0;
        };
        // Ends on an answer or on the daemon's death, so the state is checked once more to tell
        // the two apart.
        const bool ready =
            test::waitUntil([&] { return serverAnswers() || m_daemon.state() == QProcess::NotRunning; }, 10000);
        if (!ready || m_daemon.state() == QProcess::NotRunning)
            SKIP_OR_FAIL_UNDER_CI("pulseaudio did not come up: " << m_daemon.readAll().toStdString());
    }

    void TearDown() override
    {
        // Not running is normal here, as one test never starts the daemon.
        if (m_daemon.state() != QProcess::NotRunning) {
            m_daemon.kill();
            m_daemon.waitForFinished(3000);
        }
    }

    test::TempDir m_dir;
    QString m_socket;
    QProcess m_daemon;
};

TEST_F(PulseAudioPermissionIntegrationTest, GrantedWhileTheServerAnswers)
{
    startDaemon();
    PulseConnection connection(QStringLiteral("permission test"));
    PulseAudioPermissionProvider provider(connection);
    EXPECT_EQ(provider.preflight(), PermissionStatus::granted);
    // Empty until the callback runs, so a callback that never came differs from a refusal. It is
    // read right after request(), which must therefore have answered before returning.
    std::optional<bool> answer;
    EXPECT_TRUE(provider.request([&](bool granted) { answer = granted; }));
    EXPECT_EQ(answer, true);
}

TEST_F(PulseAudioPermissionIntegrationTest, UnknownWhenNoServerListens)
{
    PulseConnection connection(QStringLiteral("permission test"));
    PulseAudioPermissionProvider provider(connection);
    EXPECT_EQ(provider.preflight(), PermissionStatus::unknown);
    std::optional<bool> answer;
    // True is returned here as well, although the answer is false: the result of request() does
    // not tell whether the permission was granted.
    EXPECT_TRUE(provider.request([&](bool granted) { answer = granted; }));
    EXPECT_EQ(answer, false);
}

} // namespace
} // namespace velm
