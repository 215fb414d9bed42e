// The Linux permission probes, the recording level and the settings
// launcher against a PulseAudio daemon and a session bus of the test's own.
#include "audio/PrivatePulseDaemon.h"
#include "platform/linux/ProgramSettingsLauncher.h"
#include "platform/linux/PulseInputVolume.h"
#include "platform/linux/PulsePermissionProbes.h"
#include "support/DBusMockBus.h"
#include "ui/onboarding/flow/MicrophoneVolumeGuard.h"

#include <QDBusVariant>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velm {
namespace {

using test::PrivatePulseDaemon;

// Both programs are asked for: pulseaudio runs as the private daemon, and pactl sets and reads
// volumes as a second client beside the code under test.
bool pulseToolsMissing()
{
    return !PrivatePulseDaemon::toolsInstalled({"pulseaudio", "pactl"});
}

/// An output and a pipe microphone, its pipe in `folder` (a daemon ended
/// before it unloads the source leaves the pipe behind).
QStringList microphoneModules(const QTemporaryDir& folder)
{
    const QString pipe = folder.filePath(QStringLiteral("mic"));
    // The null sink brings a source of its own, speakers.monitor, while the pipe source is a real
    // input. The probes must tell the two kinds apart, so the list holds one of each.
    return {"module-null-sink sink_name=speakers",
            QStringLiteral("module-pipe-source source_name=mic file=%1 format=s16le rate=16000 channels=1").arg(pipe)};
}

TEST(LinuxPermissionProbesTest, MicrophoneAndSystemAudioFollowTheSoundServer)
{
    if (pulseToolsMissing())
        GTEST_SKIP() << "pulseaudio is not installed";
    test::DBusMockBus bus;
    ASSERT_TRUE(bus.isRunning());
    // The mock stands in for the accessibility bus with IsEnabled false, so the first probe reads
    // it as off and enableAccessibility has something to change.
    ASSERT_TRUE(bus.startMock({}, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus"));
    bus.callMock("org.a11y.Bus", "/org/a11y/bus", "AddProperty",
                 {"org.a11y.Status", "IsEnabled", QVariant::fromValue(QDBusVariant(false))});
    {
        // Declared before the daemon and so destroyed after it: the folder with the pipe is still
        // there while the daemon shuts down.
        QTemporaryDir pipeFolder;
        ASSERT_TRUE(pipeFolder.isValid());
        PrivatePulseDaemon daemon(microphoneModules(pipeFolder));
        ASSERT_TRUE(daemon.isReady()) << daemon.output();
        PulsePermissionProbes probes(bus.connect("probes"));
        PermissionSnapshot snapshot = probes.probe();
        EXPECT_EQ(snapshot.microphone, MicrophoneAccess::granted);
        EXPECT_TRUE(snapshot.systemAudio);
        EXPECT_FALSE(snapshot.accessibility);
        // The snapshot above is a value taken before the switch, so the effect shows in a fresh
        // probe. The mock outlives this block and keeps the new state, and the next block makes no
        // claim about accessibility.
        EXPECT_TRUE(probes.enableAccessibility());
        EXPECT_TRUE(probes.probe().accessibility);
    }
    {
        // Only an output: its monitor is no microphone.
        PrivatePulseDaemon daemon({"module-null-sink sink_name=speakers"});
        ASSERT_TRUE(daemon.isReady()) << daemon.output();
        PulsePermissionProbes probes(bus.connect("probes-2"));
        const PermissionSnapshot snapshot = probes.probe();
        EXPECT_EQ(snapshot.microphone, MicrophoneAccess::notDetermined);
        EXPECT_TRUE(snapshot.systemAudio);
    }
}

// Needs neither a daemon nor a mock bus, so it has no skip and also runs where pulseaudio is not
// installed.
TEST(LinuxPermissionProbesTest, NoServerAndNoBusReadAsNotGranted)
{
    const QByteArray server = qgetenv("PULSE_SERVER");
    // The PulseAudio client library takes its server address from this variable. A socket path
    // that does not exist makes the connection fail instead of reaching the desktop's own server.
    qputenv("PULSE_SERVER", "unix:/nonexistent/velm-no-server");
    PulsePermissionProbes probes(QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"),
                                                               QStringLiteral("no-bus")),
                                 500);
    const PermissionSnapshot snapshot = probes.probe();
    EXPECT_EQ(snapshot.microphone, MicrophoneAccess::notDetermined);
    EXPECT_FALSE(snapshot.systemAudio);
    EXPECT_FALSE(snapshot.accessibility);
    EXPECT_FALSE(probes.enableAccessibility());
    qputenv("PULSE_SERVER", server);
}

TEST(LinuxInputVolumeTest, TheTestedMicrophoneIsRaisedAndGetsItsLevelBack)
{
    if (pulseToolsMissing())
        GTEST_SKIP() << "pulseaudio is not installed";
    QTemporaryDir pipeFolder;
    ASSERT_TRUE(pipeFolder.isValid());
    PrivatePulseDaemon daemon(microphoneModules(pipeFolder));
    ASSERT_TRUE(daemon.isReady()) << daemon.output();
    // Success is a result that is not null. The command prints nothing when it works, so an empty
    // text could not tell success from failure.
    ASSERT_FALSE(PrivatePulseDaemon::pactl({"set-source-volume", "mic", "40%"}).isNull());
    ASSERT_FALSE(PrivatePulseDaemon::pactl({"set-source-volume", "speakers.monitor", "55%"}).isNull());
    PulseInputVolume volume;
    // PulseAudio keeps volumes as integers with 65536 for 100 %: 40 % becomes about 26214 and
    // reads back just under 0.4, hence the tolerance. A missing value turns into -1 and fails the
    // comparison.
    EXPECT_NEAR(volume.volume("mic").value_or(-1), 0.4, 0.01);
    EXPECT_FALSE(volume.volume("no-such-source"));
    MicrophoneVolumeGuard guard(volume);
    guard.raise("mic");
    EXPECT_TRUE(PrivatePulseDaemon::pactl({"get-source-volume", "mic"}).contains("100%"));
    EXPECT_TRUE(PrivatePulseDaemon::pactl({"get-source-volume", "speakers.monitor"}).contains("55%"))
        << "only the device under test is raised";
    // Restored by an explicit call, so the level is read back while the guard still exists.
    guard.restore();
    EXPECT_TRUE(PrivatePulseDaemon::pactl({"get-source-volume", "mic"}).contains("40%"));
}

TEST(ProgramSettingsLauncherTest, TriesTheDesktopsSettingsThenTheMixer)
{
    struct Case {
        QStringList installed;
        DesktopSettingsLauncher::Panel panel;
        QString started; ///< empty: nothing
    };
    // The rows take programs away one at a time: with three installed the first wins, without it
    // the second, then the mixer. The mixer has no accessibility panel, so that row starts nothing
    // although pavucontrol is there.
    const Case cases[] = {
        {{"gnome-control-center", "systemsettings", "pavucontrol"}, DesktopSettingsLauncher::Panel::sound,
         "gnome-control-center sound"},
        {{"systemsettings", "pavucontrol"}, DesktopSettingsLauncher::Panel::sound, "systemsettings kcm_pulseaudio"},
        {{"pavucontrol"}, DesktopSettingsLauncher::Panel::sound, "pavucontrol"},
        {{"pavucontrol"}, DesktopSettingsLauncher::Panel::accessibility, ""},
        {{"gnome-control-center"}, DesktopSettingsLauncher::Panel::accessibility,
         "gnome-control-center universal-access"},
        {{}, DesktopSettingsLauncher::Panel::sound, ""},
    };
    for (const Case& c : cases) {
        QString started;
        // The launcher gets its lookup and its start as functions, so the test decides what is
        // installed and no program really runs.
        ProgramSettingsLauncher launcher(
            [&](const QString& program) { return c.installed.contains(program) ? "/usr/bin/" + program : QString(); },
            [&](const QString& path, const QStringList& arguments) {
                // Drops the directory and joins the rest: /usr/bin/gnome-control-center with the
                // argument sound becomes "gnome-control-center sound". Without arguments no
                // trailing space is left.
                started = (QStringList{path.section('/', -1)} + arguments).join(' ');
                return true;
            });
        EXPECT_EQ(launcher.open(c.panel), !c.started.isEmpty());
        EXPECT_EQ(started, c.started);
    }
}

} // namespace
} // namespace velm
