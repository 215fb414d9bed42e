// The program entry's sound-server probe against the real client library:
// nothing listening, a socket that accepts and never answers, and a real
// PulseAudio daemon started by the test.
#include "audio/AudioServiceProbe.h"
#include "platform/linux/PulseSoundServer.h"
#include "support/EventLoop.h"
#include "support/SkipOrFail.h"
#include "support/TempDir.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

using namespace velm;
using namespace velm::test;

namespace {

// Answers at once without opening a dialog, so the probe cannot block on a user, and counts how
// often it was asked.
class CountingAlert : public AudioServiceRecoveryUi {
public:
    int alerts = 0;
    bool showAudioServiceAlert() override
    {
        ++alerts;
        return true; // Quit
    }
    void relaunchApplication() override {}
};

// Points the PulseAudio client at one socket and moves its home and runtime folders into the
// temporary folder, away from the user's own settings and daemon. The variables last for the whole
// process, so each test calls this before it creates its server.
void pointClientAt(const QString& socket, const TempDir& folder)
{
    qputenv("HOME", folder.path().toLocal8Bit());
    qputenv("PULSE_RUNTIME_PATH", folder.filePath("runtime").toLocal8Bit());
    qputenv("PULSE_SERVER", ("unix:" + socket).toLocal8Bit());
}

} // namespace

TEST(PulseProbe, NothingListeningIsAnAnswer)
{
    TempDir folder;
    pointClientAt(folder.filePath("missing"), folder);
    PulseSoundServer server;
    CountingAlert ui;
    QElapsedTimer timer;
    timer.start();
    EXPECT_TRUE(ensureSoundServerResponds(server, ui, 5.0));
    EXPECT_EQ(ui.alerts, 0);
    // The limit is 5 s, so a shorter time shows that the refused connection itself was taken as
    // the answer.
    EXPECT_LT(timer.elapsed(), 5000);
}

TEST(PulseProbe, ASocketThatNeverAnswersShowsTheAlertAtTheLimit)
{
    TempDir folder;
    const QString path = folder.filePath("silent");
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Copies at most one byte less than the field holds; with the address zeroed above, the path
    // always ends in a null byte.
    std::strncpy(address.sun_path, path.toLocal8Bit().constData(), sizeof(address.sun_path) - 1);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    // The kernel completes connections up to the backlog without accept(), so the client connects
    // and then waits for a reply.
    ASSERT_EQ(::listen(listener, 4), 0); // accepts into the backlog, never replies
    pointClientAt(path, folder);

    PulseSoundServer server;
    CountingAlert ui;
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(ensureSoundServerResponds(server, ui, 5.0));
    EXPECT_EQ(ui.alerts, 1);
    // The 100 ms below the limit allow for timers that fire slightly early.
    EXPECT_GE(timer.elapsed(), 4900);
    ::close(listener); // lets the abandoned probe thread fail and end
    // Gives that thread time to finish before the server and the folder are destroyed.
    spinFor(300);
}

TEST(PulseProbe, ARealDaemonAnswers)
{
    if (QStandardPaths::findExecutable("pulseaudio").isEmpty())
        SKIP_OR_FAIL_UNDER_CI("pulseaudio is not installed");
    TempDir folder;
    // The daemon inherits this environment, so the runtime folder named there is made before it
    // starts.
    QDir().mkpath(folder.filePath("runtime"));
    const QString socket = folder.filePath("native");
    pointClientAt(socket, folder);
    QProcess daemon;
    daemon.setProcessChannelMode(QProcess::MergedChannels);
    // With -n the daemon skips its default script and loads just the modules named here. The null
    // sink stands in for sound hardware, and the idle time of -1 keeps the daemon running without
    // clients.
    daemon.start("pulseaudio", {"--daemonize=no", "--exit-idle-time=-1", "-n", "--use-pid-file=no", "--disable-shm=yes",
                                "--load=module-null-sink sink_name=speakers",
                                QString("--load=module-native-protocol-unix auth-anonymous=1 socket=%1").arg(socket)});
    ASSERT_TRUE(daemon.waitForStarted(5000));
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(socket) || daemon.state() == QProcess::NotRunning; }, 10000))
        << daemon.readAll().toStdString();
    PulseSoundServer server;
    CountingAlert ui;
    EXPECT_TRUE(ensureSoundServerResponds(server, ui, 5.0));
    EXPECT_EQ(ui.alerts, 0);
    daemon.terminate();
    daemon.waitForFinished(5000);
}
