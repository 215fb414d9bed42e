// Connections on the loop they share, against real PulseAudio daemons started
// by the test: no thread until first use, one thread for all, reconnection
// and events after the server is replaced, and no hang when a shared lock is
// held twice.
#include "PrivatePulseDaemon.h"

#include "platform/linux/PulseAudioCapture.h"
#include "platform/linux/PulseAudioClients.h"
#include "platform/linux/PulseAudioDeviceList.h"
#include "platform/linux/PulseAudioPlayback.h"
#include "platform/linux/PulseConnection.h"
#include "platform/linux/PulseInputVolume.h"
#include "platform/linux/PulseOutputVolume.h"
#include "support/EventLoop.h"
#include "support/SkipOrFail.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace velm {
namespace {

/// Threads of this process whose name is `name`.
int threadsNamed(const QString& name)
{
    // Each entry under /proc/self/task is one thread of this process, and its comm file holds the
    // thread's name followed by a newline, hence the trimmed() before the comparison. A thread
    // that ends between the listing and the open() is simply not counted.
    int count = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly) && QString::fromUtf8(comm.readAll()).trimmed() == name)
            ++count;
    }
    return count;
}

// Adds up two names because a PulseAudio threaded main loop calls its thread "threaded-ml" unless
// given another name, so a loop left unnamed is counted as well. The tests compare the result with
// a count taken at their start, not with zero.
int loopThreads()
{
    return threadsNamed(QStringLiteral("pulse-shared")) + threadsNamed(QStringLiteral("threaded-ml"));
}

class PulseSharedLoopIntegrationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!test::PrivatePulseDaemon::toolsInstalled({QStringLiteral("pulseaudio"), QStringLiteral("pactl")}))
            SKIP_OR_FAIL_UNDER_CI("pulseaudio or pactl is not installed");
        start();
    }

    void start()
    {
        // A null sink needs no sound hardware and brings a monitor source with it, so "speakers"
        // also yields the input "speakers.monitor" that the tests look for.
        m_daemon = std::make_unique<test::PrivatePulseDaemon>(
            QStringList{QStringLiteral("module-null-sink sink_name=speakers")});
        if (!m_daemon->isReady())
            SKIP_OR_FAIL_UNDER_CI("pulseaudio did not come up: " << m_daemon->output());
    }

    static bool hasSource(const std::vector<AudioDeviceInfo>& devices, const QString& name)
    {
        for (const AudioDeviceInfo& device : devices)
            if (device.uniqueID == name)
                return true;
        return false;
    }

    /// Names of the server's clients from this process's connections.
    static QStringList ourClients()
    {
        // Asks the server through pactl, a separate process, so the answer doesn't rest on what
        // our own connections believe. If pactl fails, the EXPECT records it, since the empty list
        // returned then would otherwise look like "no clients".
        const QString list = test::PrivatePulseDaemon::pactl({QStringLiteral("list"), QStringLiteral("clients")});
        EXPECT_FALSE(list.isNull());
        QStringList names;
        // Matches only names that begin with "Velmorandine", which leaves out pactl's own
        // connection, and captures the text between the quotes, such as "Velmorandine devices".
        static const QRegularExpression name(QStringLiteral("application.name = \"(Velmorandine[^\"]*)\""));
        for (auto it = name.globalMatch(list); it.hasNext();)
            names << it.next().captured(1);
        return names;
    }

    // Held by pointer so that a test can end the server and start another. The fixture outlives
    // the locals of a test body, so connections made there close before this daemon is destroyed.
    std::unique_ptr<test::PrivatePulseDaemon> m_daemon;
};

TEST_F(PulseSharedLoopIntegrationTest, ConnectionsNeverUsedCostNoThreadAndTheUsedOnesShareOne)
{
    const int before = loopThreads();
    PulseAudioDeviceList devices;
    PulseOutputVolume output;
    PulseInputVolume input;
    PulseAudioPlayback playback;
    EXPECT_EQ(loopThreads(), before) << "made, never used: no loop runs";
    // Asking for the state and unloading must both work on a playback that never loaded anything.
    EXPECT_FALSE(playback.isPlaying());
    playback.unload();

    // Each of the next four calls needs the server and so makes its object connect. The thread
    // count below means something only after all four.
    ASSERT_TRUE(hasSource(devices.devices(), QStringLiteral("speakers.monitor")));
    ASSERT_TRUE(output.defaultOutput().has_value());
    ASSERT_TRUE(input.volume(QStringLiteral("speakers.monitor")).has_value());
    ASSERT_TRUE(playback.load(std::vector<float>(4800, 0.0F), {48000, 1}));
    EXPECT_EQ(loopThreads(), before + 1) << "four connections, one loop thread";
    // Checks the name too: a new thread called "threaded-ml" would satisfy the count above but not
    // this line.
    EXPECT_EQ(threadsNamed(QStringLiteral("pulse-shared")), 1);
}

TEST_F(PulseSharedLoopIntegrationTest, ListenersClearedOnConnectionsNeverUsedConnectNothing)
{
    const int before = loopThreads();
    {
        // Owners clear their listeners as they end, used or not.
        PulseAudioCapture microphone(PulseAudioCapture::Role::microphone, std::chrono::milliseconds(40));
        PulseAudioDeviceList devices;
        PulseAudioClients clients;
        microphone.setDefaultInputListener(nullptr);
        devices.setChangeListener({});
        clients.setChangeListener({});
        EXPECT_EQ(loopThreads(), before);
        // loopThreads() doesn't count this name, so a thread of the microphone's own has to be
        // looked for separately.
        EXPECT_EQ(threadsNamed(QStringLiteral("pulse-mic")), 0);
        EXPECT_TRUE(ourClients().isEmpty()) << ourClients().join(QStringLiteral(", ")).toStdString();

        // Used afterwards, they watch as ever.
        std::atomic<int> changes{0};
        devices.setChangeListener([&changes] { ++changes; });
        // Setting a real listener connects at once, without a call to devices(). The list has
        // exactly one name, so the microphone and the client watcher are still unconnected.
        EXPECT_EQ(ourClients(), QStringList{QStringLiteral("Velmorandine devices")});
        ASSERT_FALSE(test::PrivatePulseDaemon::pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                                                      QStringLiteral("sink_name=headset")})
                         .isNull());
        ASSERT_TRUE(test::waitUntil([&] { return changes.load() > 0; }, 10000));
    }
    // Checked after the inner scope, when the destructors have run. It polls because the server
    // may drop a client a little after the connection closes.
    EXPECT_TRUE(test::waitUntil([] { return ourClients().isEmpty(); }, 10000));
}

TEST_F(PulseSharedLoopIntegrationTest, ConnectionsSharingTheLoopComeBackAndHearChangesAfterTheServerIsReplaced)
{
    PulseAudioDeviceList devices;
    PulseOutputVolume output;
    std::atomic<int> changes{0};
    devices.setChangeListener([&changes] { ++changes; });
    ASSERT_TRUE(hasSource(devices.devices(), QStringLiteral("speakers.monitor")));
    ASSERT_TRUE(output.defaultOutput().has_value());

    // The server goes away; a new one, with another output, takes its place.
    m_daemon.reset();
    // The reset() above has to come first: assigning directly would start the new daemon while the
    // old one was still running.
    m_daemon = std::make_unique<test::PrivatePulseDaemon>(
        QStringList{QStringLiteral("module-null-sink sink_name=headphones")});
    ASSERT_TRUE(m_daemon->isReady()) << m_daemon->output();

    // Polls because the connection may need some time to come back. "headphones.monitor" exists
    // only on the new server, so finding it can't be a stale answer.
    ASSERT_TRUE(
        test::waitUntil([&] { return hasSource(devices.devices(), QStringLiteral("headphones.monitor")); }, 10000));
    // Asked once, without polling: by now the second connection has to reach the new server within
    // a single call.
    const auto now = output.defaultOutput();
    ASSERT_TRUE(now.has_value());
    EXPECT_EQ(now->name, QStringLiteral("headphones"));

    // The device list watches the new server: a device plugged in is heard.
    const int seen = changes.load();
    ASSERT_FALSE(test::PrivatePulseDaemon::pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                                                  QStringLiteral("sink_name=headset")})
                     .isNull());
    ASSERT_TRUE(test::waitUntil([&] { return changes.load() > seen; }, 10000));
    EXPECT_TRUE(hasSource(devices.devices(), QStringLiteral("headset.monitor")));
}

TEST_F(PulseSharedLoopIntegrationTest, AWaitWithAnotherSharedConnectionsLockHeldFailsInsteadOfHangingEveryone)
{
    PulseConnection first(QStringLiteral("Velmorandine test first"), PulseConnection::Loop::shared);
    PulseConnection second(QStringLiteral("Velmorandine test second"), PulseConnection::Loop::shared);
    // Both are connected beforehand, so the failure below comes from the held lock and not from a
    // connection that could not be made.
    ASSERT_TRUE(first.ensureConnected());
    ASSERT_TRUE(second.ensureConnected());
    {
        // The two connections share one loop and so one lock. A wait on the second lets go of its
        // own hold but not of this one, so the loop thread could not run to deliver the answer.
        // The call has to return no value instead of waiting for ever.
        PulseConnection::Lock held(first);
        EXPECT_FALSE(second.sources().has_value());
    }
    // The lock was released at the end of the scope. Both connections must work again, which shows
    // that the failed call left neither of them nor the loop stuck.
    const auto sources = second.sources();
    ASSERT_TRUE(sources.has_value()) << "the loop still answers";
    EXPECT_FALSE(sources->empty());
    EXPECT_TRUE(first.sources().has_value());
}

} // namespace
} // namespace velm
