// Pausing and resuming other media over MPRIS, on a private message bus with
// fake players that the test exports itself.
#include "audio/MediaRemote.h"
#include "support/TestSessionBusConfig.h"

#include "platform/linux/MprisMediaRemoteAdapter.h"
#include "support/EventLoop.h"
#include "support/LogCapture.h"
#include "support/SkipOrFail.h"
#include "support/TaskOutcome.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QObject>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace velm {
namespace {

/// A media player as MPRIS describes it: its playback status, Pause and Play.
class FakeMprisPlayer : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
public:
    explicit FakeMprisPlayer(QString status) : m_status(std::move(status)) {}
    QString playbackStatus() const { return m_status; }
    void setStatus(const QString& status) { m_status = status; }

    // Counts every call that reaches the player, refused ones included, so zero means it was never
    // asked.
    int pauses = 0;
    int plays = 0;
    bool refusePause = false;

public slots:
    void Pause()
    {
        ++pauses;
        if (refusePause) {
            // The error takes the place of the normal reply, and the early return leaves the
            // status at "Playing". The refusal test finds this text again in the log.
            sendErrorReply(QDBusError::Failed, QStringLiteral("cannot pause now"));
            return;
        }
        m_status = QStringLiteral("Paused");
    }
    void Play()
    {
        ++plays;
        m_status = QStringLiteral("Playing");
    }

private:
    QString m_status;
};

class MprisMediaRemoteIntegrationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
            SKIP_OR_FAIL_UNDER_CI("dbus-daemon is not installed");
        // --nofork keeps the daemon as the direct child, so terminate() in TearDown reaches it.
        // --print-address=1 writes the bus address to standard output, which is read below.
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {velm::test::testSessionBusConfigArgument(), QStringLiteral("--nofork"),
                        QStringLiteral("--print-address=1")});
        ASSERT_TRUE(m_daemon.waitForStarted(5000));
        QByteArray address;
        // The address can arrive in pieces, so reading goes on up to the newline. Five seconds
        // without output end the loop, and if nothing was read the assertion below stops the test.
        while (!address.contains('\n') && m_daemon.waitForReadyRead(5000))
            address += m_daemon.readAllStandardOutput();
        m_address = QString::fromUtf8(address.trimmed());
        ASSERT_FALSE(m_address.isEmpty());
    }
    void TearDown() override
    {
        // Players go before their connections, and connections before the daemon. This also runs
        // after a skipped SetUp, when both lists are empty and the process was never started.
        m_players.clear();
        // Qt keeps connections by name for the whole process. Without this, the next test's
        // connectToBus for "velm" would get back the connection to this test's dead daemon.
        for (const QString& name : m_connections)
            QDBusConnection::disconnectFromBus(name);
        m_daemon.terminate();
        m_daemon.waitForFinished(3000);
    }
    QDBusConnection connection(const QString& name)
    {
        m_connections << name;
        return QDBusConnection::connectToBus(m_address, name);
    }
    /// Exports a player under org.mpris.MediaPlayer2.<name>, on a connection of its own.
    FakeMprisPlayer& addPlayer(const QString& name, const QString& status)
    {
        auto player = std::make_unique<FakeMprisPlayer>(status);
        QDBusConnection bus = connection(QStringLiteral("player-") + name);
        // The object is exported before the service name is claimed, so whoever sees the name
        // finds the player behind it.
        EXPECT_TRUE(bus.registerObject(QStringLiteral("/org/mpris/MediaPlayer2"), player.get(),
                                       QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties));
        EXPECT_TRUE(bus.registerService(QStringLiteral("org.mpris.MediaPlayer2.") + name));
        m_players.push_back(std::move(player));
        // The vector holds pointers, so this reference stays valid when later players make it
        // grow, until TearDown clears it.
        return *m_players.back();
    }
    static void run(QCoro::Task<void> task)
    {
        // The void task is wrapped in one that yields true, to give waitForValue a value to wait
        // for. The lambda takes the task as a parameter and captures nothing: parameters move into
        // the coroutine frame, while captures would die with the temporary lambda.
        test::waitForValue([](QCoro::Task<void> task) -> QCoro::Task<bool> {
            co_await std::move(task);
            co_return true;
        }(std::move(task)));
    }

    test::LogCapture log;
    QProcess m_daemon;
    QString m_address;
    QStringList m_connections;
    std::vector<std::unique_ptr<FakeMprisPlayer>> m_players;
};

TEST_F(MprisMediaRemoteIntegrationTest, AskingPausingAndResumingTouchOnlyThePlayersThatPlayed)
{
    MprisMediaRemoteAdapter adapter(connection(QStringLiteral("velm")));
    MediaRemote remote(&adapter);
    EXPECT_FALSE(test::waitForValue(remote.isPlaying())) << "no player at all";

    FakeMprisPlayer& music = addPlayer(QStringLiteral("music"), QStringLiteral("Playing"));
    FakeMprisPlayer& video = addPlayer(QStringLiteral("video.instance42"), QStringLiteral("Paused"));
    FakeMprisPlayer& radio = addPlayer(QStringLiteral("radio"), QStringLiteral("Stopped"));
    const auto get = test::waitForValue(adapter.run({QStringLiteral("get")}));
    EXPECT_EQ(get.status, 0);
    EXPECT_EQ(get.output, QStringLiteral("{\"playing\":true}"));
    EXPECT_TRUE(test::waitForValue(remote.isPlaying()));

    run(remote.pause());
    EXPECT_EQ(music.playbackStatus(), QStringLiteral("Paused"));
    EXPECT_EQ(music.pauses, 1);
    EXPECT_EQ(video.pauses + radio.pauses, 0) << "players that were not playing are left alone";
    EXPECT_FALSE(test::waitForValue(remote.isPlaying()));

    // Only what pause() stopped comes back: music was playing before it, video was already paused.
    run(remote.play());
    EXPECT_EQ(music.playbackStatus(), QStringLiteral("Playing"));
    EXPECT_EQ(video.plays + radio.plays, 0) << "the user's paused video stays paused";
    EXPECT_EQ(video.playbackStatus(), QStringLiteral("Paused"));

    // A second resume has nothing left to resume.
    run(remote.play());
    EXPECT_EQ(music.plays, 1);
    EXPECT_EQ(log->count(QStringLiteral("Could not")), 0);
}

TEST_F(MprisMediaRemoteIntegrationTest, APlayerThatRefusesIsLoggedAndTheOthersStillPause)
{
    MprisMediaRemoteAdapter adapter(connection(QStringLiteral("velm")));
    MediaRemote remote(&adapter);
    FakeMprisPlayer& stubborn = addPlayer(QStringLiteral("a"), QStringLiteral("Playing"));
    FakeMprisPlayer& polite = addPlayer(QStringLiteral("b"), QStringLiteral("Playing"));
    stubborn.refusePause = true;
    run(remote.pause());
    EXPECT_EQ(polite.playbackStatus(), QStringLiteral("Paused"));
    // The line carries status 1, the refusing player's bus name and the text sent by Pause().
    EXPECT_EQ(log->count(QStringLiteral("MR error: 1 err=org.mpris.MediaPlayer2.a: cannot pause now")), 1);
    EXPECT_EQ(log->count(QStringLiteral("Could not pause media")), 1);
    run(remote.play());
    EXPECT_EQ(polite.playbackStatus(), QStringLiteral("Playing"));
    // The player that refused never stopped, so there is nothing to resume on it.
    EXPECT_EQ(stubborn.plays, 0);
}

TEST_F(MprisMediaRemoteIntegrationTest, WithoutABusThereIsNoAdapter)
{
    // No bus exists at this path, so the adapter is handed a connection that is not connected.
    MprisMediaRemoteAdapter adapter(
        QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("velm-nowhere")));
    // Added by hand because connection() would have used the private daemon's address; TearDown
    // then drops this name too.
    m_connections << QStringLiteral("velm-nowhere");
    EXPECT_FALSE(adapter.isAvailable());
    MediaRemote remote(&adapter);
    EXPECT_FALSE(test::waitForValue(remote.isPlaying()));
    EXPECT_EQ(log->count(QStringLiteral("MR: Could not find script")), 1);
    // Without a bus even the known command "get" ends with -1.
    const auto outcome = test::waitForValue(adapter.run({QStringLiteral("get")}));
    EXPECT_EQ(outcome.status, -1);
}

TEST_F(MprisMediaRemoteIntegrationTest, UnknownCommandsFail)
{
    MprisMediaRemoteAdapter adapter(connection(QStringLiteral("velm")));
    const auto outcome = test::waitForValue(adapter.run({QStringLiteral("send"), QStringLiteral("2")}));
    EXPECT_NE(outcome.status, 0);
    EXPECT_EQ(outcome.error, QStringLiteral("unknown command: send 2"));
}

} // namespace
} // namespace velm

#include "MprisMediaRemoteIntegrationTest.moc"
