// The input-device choice against a real PulseAudio daemon started by the
// test: microphones plugged and unplugged by loading and unloading pipe
// sources, the default source switched with pactl.
#include "audio/AudioDeviceManager.h"
#include "platform/linux/PulseAudioDeviceList.h"
#include "support/EventLoop.h"
#include "support/SkipOrFail.h"
#include "support/TempDir.h"
#include "util/NotificationCenter.h"
#include "util/UserDefaults.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace velm {
namespace {

// Drives the device manager through a real server: the fixture starts a daemon with one built-in
// microphone, and the tests change the sources with pactl while the manager watches through its
// PulseAudio device list. Each pactl call finishes before the test goes on, but the manager learns
// of the change later through the event loop, so expectations that depend on the server are
// polled. Calls made directly on the manager, such as selecting or excluding, are checked at once.
// The stored choices live in memory and start empty for each test.
class AudioDeviceManagerIntegrationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* tool : {"pulseaudio", "pactl"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                SKIP_OR_FAIL_UNDER_CI(tool << " is not installed");
        }
        QDir().mkpath(m_dir.filePath("runtime"));
        const QString socket = m_dir.filePath("native");
        qputenv("HOME", m_dir.path().toLocal8Bit());
        qputenv("PULSE_RUNTIME_PATH", m_dir.filePath("runtime").toLocal8Bit());
        qputenv("PULSE_SERVER", ("unix:" + socket).toLocal8Bit());
        m_daemon.setProcessChannelMode(QProcess::MergedChannels);
        m_daemon.start(
            QStringLiteral("pulseaudio"),
            {"--daemonize=no", "--exit-idle-time=-1", "-n", "--use-pid-file=no", "--disable-shm=yes",
             "--load=module-null-sink sink_name=speakers",
             QStringLiteral("--load=module-pipe-source source_name=builtin_mic rate=16000 channels=1 file=%1 "
                            "source_properties=device.form_factor=internal")
                 .arg(m_dir.filePath("builtin.fifo")),
             QStringLiteral("--load=module-native-protocol-unix auth-anonymous=1 socket=%1").arg(socket)});
        if (!m_daemon.waitForStarted(5000))
            SKIP_OR_FAIL_UNDER_CI("pulseaudio could not be started");
        // Either a server that answers or a daemon that has exited ends the wait; the state check
        // that follows tells the two apart.
        const bool ready =
            test::waitUntil([&] { return pactl({"info"}) || m_daemon.state() == QProcess::NotRunning; }, 10000);
        if (!ready || m_daemon.state() == QProcess::NotRunning)
            SKIP_OR_FAIL_UNDER_CI("pulseaudio did not come up: " << m_daemon.readAll().toStdString());
        // The null sink brings a monitor source of its own, so the default source is named
        // outright instead of being left to the server.
        pactl({"set-default-source", "builtin_mic"});

        m_list = std::make_unique<PulseAudioDeviceList>();
        AudioDeviceManager::Dependencies deps;
        deps.devices = m_list.get();
        deps.defaults = &m_defaults;
        deps.notifications = &m_bus;
        // Read afresh on each call, so a test closes the lid by changing m_lidClosed.
        deps.lidClosed = [this] { return m_lidClosed; };
        m_manager = std::make_unique<AudioDeviceManager>(deps);
        // The server also has the source speakers.monitor by now, so an exact match on one entry
        // shows that monitors are kept out of the list. Being fatal, a failure here keeps the test
        // body from running.
        ASSERT_TRUE(test::waitUntil([&] { return listed() == QStringList{"builtin_mic"}; }));
    }

    // The manager holds a plain pointer to the list, and the list is a client of the daemon, so
    // they are taken down in that order.
    void TearDown() override
    {
        m_manager.reset();
        m_list.reset();
        if (m_daemon.state() != QProcess::NotRunning) {
            m_daemon.kill();
            m_daemon.waitForFinished(3000);
        }
    }

    // Blocks for up to five seconds and is true only for a normal exit with code 0. The output is
    // trimmed because load-module prints the new module's index followed by a line break, and that
    // index is handed back to unload-module as it is.
    bool pactl(const QStringList& arguments, QString* output = nullptr)
    {
        QProcess process;
        process.start(QStringLiteral("pactl"), arguments);
        const bool ok =
            process.waitForFinished(5000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
        if (output)
            *output = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
        return ok;
    }
    /// Plugs in a headset-like microphone; returns its module for unplugging.
    QString plugHeadset()
    {
        QString module;
        // The inner single quotes keep both properties, which are separated by a space, within one
        // module argument. A failure is recorded without stopping the test, and the returned index
        // is then whatever pactl printed.
        EXPECT_TRUE(pactl({"load-module", "module-pipe-source", "source_name=headset_mic", "rate=16000", "channels=1",
                           "file=" + m_dir.filePath("headset.fifo"),
                           "source_properties='device.bus=bluetooth device.description=Headset'"},
                          &module));
        return module;
    }
    QStringList listed() const
    {
        QStringList uids;
        for (const VLAudioDevice& device : m_manager->audioInputDevices())
            uids << device.uniqueID;
        return uids;
    }
    QString recording() const
    {
        const auto device = m_manager->recordingInputDevice();
        return device ? device->uniqueID : QString();
    }
    VLAudioDevice listedDevice(const QString& uid) const
    {
        for (const VLAudioDevice& device : m_manager->audioInputDevices())
            if (device.uniqueID == uid)
                return device;
        ADD_FAILURE() << "not listed: " << uid.toStdString();
        return {};
    }

    test::TempDir m_dir;
    QProcess m_daemon;
    UserDefaults m_defaults{std::make_unique<InMemoryDefaultsBackend>()};
    NotificationCenter m_bus;
    bool m_lidClosed = false;
    std::unique_ptr<PulseAudioDeviceList> m_list;
    std::unique_ptr<AudioDeviceManager> m_manager;
};

TEST_F(AudioDeviceManagerIntegrationTest, ChosenDeviceFollowedUntilUnpluggedThenTheDefault)
{
    EXPECT_EQ(recording(), "builtin_mic");

    const QString module = plugHeadset();
    ASSERT_TRUE(test::waitUntil([&] { return listed() == QStringList({"builtin_mic", "headset_mic"}); }));
    m_manager->selectDevice(listedDevice("headset_mic"));
    EXPECT_EQ(recording(), "headset_mic");
    EXPECT_EQ(m_manager->selectedDeviceDisplayName(), "Headset");

    // Unloading the module removes its source from the server, which is what the manager sees when
    // a microphone is unplugged.
    ASSERT_TRUE(pactl({"unload-module", module}));
    ASSERT_TRUE(test::waitUntil([&] { return listed() == QStringList{"builtin_mic"}; }));
    EXPECT_EQ(m_manager->selectedDeviceID(), "");
    EXPECT_EQ(recording(), "builtin_mic");
}

TEST_F(AudioDeviceManagerIntegrationTest, ExcludedDeviceStaysOutWhenPluggedInAgain)
{
    QString module = plugHeadset();
    ASSERT_TRUE(test::waitUntil([&] { return listed() == QStringList({"builtin_mic", "headset_mic"}); }));
    m_manager->selectDevice(listedDevice("headset_mic"));

    m_manager->excludeDevice("headset_mic", "Headset");
    EXPECT_EQ(listed(), QStringList{"builtin_mic"});
    EXPECT_EQ(recording(), "builtin_mic") << "an excluded device is never recorded from";

    ASSERT_TRUE(pactl({"unload-module", module}));
    module = plugHeadset();
    // The expected list is the one already there, so waiting on listed() would prove nothing. The
    // server is asked instead whether the source is really back, and only then is the manager
    // given time to react.
    ASSERT_TRUE(test::waitUntil([&] {
        QString sources;
        return pactl({"list", "short", "sources"}, &sources) && sources.contains(QLatin1String("headset_mic"));
    }));
    test::spinFor(300); // the server's announcement of the new source is handled
    EXPECT_EQ(listed(), QStringList{"builtin_mic"});
    EXPECT_EQ(m_manager->userExcludedDevices(), (std::vector<ExcludedDevice>{{"headset_mic", "Headset"}}));

    // The headset is still plugged in, so lifting the exclusion is enough to list it again.
    m_manager->includeDevice("headset_mic");
    EXPECT_TRUE(test::waitUntil([&] { return listed() == QStringList({"builtin_mic", "headset_mic"}); }));
}

TEST_F(AudioDeviceManagerIntegrationTest, PriorityDeviceChosenWhenItAppears)
{
    QString module = plugHeadset();
    ASSERT_TRUE(test::waitUntil([&] { return listed().size() == 2; }));
    m_manager->addPriorityDevice("headset_mic");
    ASSERT_TRUE(pactl({"unload-module", module}));
    ASSERT_TRUE(test::waitUntil([&] { return listed().size() == 1; }));
    EXPECT_EQ(m_manager->selectedDeviceID(), "");

    // Nothing selects the headset by hand in this test; its return alone has to make it the
    // choice.
    module = plugHeadset();
    ASSERT_TRUE(test::waitUntil([&] { return m_manager->selectedDeviceID() == "headset_mic"; }));
    EXPECT_EQ(recording(), "headset_mic");
}

TEST_F(AudioDeviceManagerIntegrationTest, DefaultFollowsTheServerAndAvoidsTheBuiltInMicrophoneWithTheLidClosed)
{
    plugHeadset();
    ASSERT_TRUE(test::waitUntil([&] { return listed().size() == 2; }));
    // No device has been chosen, so what is recorded from follows the server's default source.
    ASSERT_TRUE(pactl({"set-default-source", "headset_mic"}));
    ASSERT_TRUE(test::waitUntil([&] { return recording() == "headset_mic"; }));
    EXPECT_EQ(m_manager->systemDefaultChoiceLabel(), "Headset (Default)");

    ASSERT_TRUE(pactl({"set-default-source", "builtin_mic"}));
    ASSERT_TRUE(test::waitUntil([&] { return recording() == "builtin_mic"; }));
    // The built-in microphone is known by its form factor, whatever its name.
    m_lidClosed = true;
    // The server's default is still builtin_mic; only the lid moves recording to the headset. The
    // flag is set first so that the manager finds the lid closed if it asks during this call.
    m_manager->lidStateChanged(true);
    EXPECT_EQ(recording(), "headset_mic");
}

} // namespace
} // namespace velm
