// The input devices wired into the running application: logind's lid switch
// with its question in the warning window, and a meeting that starts while a
// dictation lowers the output.
#include "app/AudioDeviceManagerFactory.h"
#include "app/ClosedLidWarning.h"
#include "audio/AlertSound.h"
#include "audio/AudioDeviceManager.h"
#include "history/RecordingMetadataWriter.h"
#include "history/RecordingSession.h"
#include "history/RecordingSessionRegistry.h"
#include "platform/fake/ScriptedAudioDeviceList.h"
#include "platform/fake/ScriptedOutputVolume.h"
#include "support/DBusMockBus.h"
#include "support/EventLoop.h"
#include "support/TempDir.h"
#include "ui/dialogs/WarningCardButton.h"
#include "ui/dialogs/WarningConfig.h"
#include "ui/dialogs/WarningModalView.h"
#include "ui/dialogs/WarningWindowController.h"
#include "ui/kit/CompositorStatus.h"
#include "ui/kit/SettableCompositorWatch.h"
#include "util/NotificationCenter.h"
#include "util/UserDefaults.h"

#include <QPointer>

#include <gtest/gtest.h>

namespace velm {
namespace {

const QString kLogind = QStringLiteral("org.freedesktop.login1");
const QString kLogindPath = QStringLiteral("/org/freedesktop/login1");
const QString kManager = QStringLiteral("org.freedesktop.login1.Manager");

// The two test microphones differ only in what is passed here. The unique ID is what selections
// are compared by, and builtIn marks the one the closed lid affects.
AudioDeviceInfo input(uint32_t id, const QString& name, const QString& uid, bool builtIn)
{
    AudioDeviceInfo device;
    device.id = id;
    device.name = name;
    device.uniqueID = uid;
    device.sampleRate = 48000;
    device.channels = 1;
    device.isBuiltIn = builtIn;
    return device;
}

class CountingAlert final : public AlertSound {
public:
    void play() override { ++plays; }
    int plays = 0;
};

/// A device manager over a built-in and an external microphone.
struct Devices {
    // Without an output the manager has no volume to lower, which is enough for the lid test. The
    // meeting test passes its own, and that has to outlive this object.
    explicit Devices(OutputVolume* output = nullptr)
    {
        list.setDevices({input(1, QStringLiteral("Internal microphone"), QStringLiteral("builtin"), true),
                         input(2, QStringLiteral("Headset"), QStringLiteral("headset"), false)},
                        1);
        AudioDeviceManager::Dependencies deps;
        deps.devices = &list;
        deps.defaults = &defaults;
        deps.notifications = &notifications;
        deps.meetingActive = [] { return false; };
        deps.outputVolume = output;
        // Fades take their steps without sleeping, so a test need not sit through them.
        deps.fadeSleep = [](double) {};
        // Discards whatever is scheduled, so work put off this way never runs in these tests.
        deps.fadeSchedule = [](double, std::function<void()>) {};
        manager = std::make_unique<AudioDeviceManager>(deps);
    }
    // An empty string stands for no default device, so callers can compare without unpacking an
    // optional.
    QString defaultInput() const
    {
        const auto device = manager->defaultAudioInputDevice();
        return device ? device->uniqueID : QString();
    }
    // An unknown ID is recorded as a failure and an empty device returned, so the test goes on to
    // its own checks instead of crashing.
    VLAudioDevice listed(const QString& uid) const
    {
        for (const VLAudioDevice& device : manager->audioInputDevices())
            if (device.uniqueID == uid)
                return device;
        ADD_FAILURE() << "not listed: " << uid.toStdString();
        return {};
    }

    // The manager holds pointers to these three members, so it is declared after them and
    // destroyed before them.
    ScriptedAudioDeviceList list;
    UserDefaults defaults{std::make_unique<InMemoryDefaultsBackend>()};
    NotificationCenter notifications;
    std::unique_ptr<AudioDeviceManager> manager;
};

// The property has to change before the signal goes out, because the signal is what makes the
// switch read it. The false in PrepareForSleep means waking up, true would announce sleep.
void setLid(test::DBusMockBus& bus, bool closed)
{
    bus.callMock(kLogind, kLogindPath, QStringLiteral("UpdateProperties"),
                 {kManager, QVariantMap{{QStringLiteral("LidClosed"), closed}}});
    // logind announces no change of the property: the switch reads it again on waking.
    bus.callMock(kLogind, kLogindPath, QStringLiteral("EmitSignal"),
                 {kManager, QStringLiteral("PrepareForSleep"), QStringLiteral("b"), QVariantList{false}});
}

} // namespace

TEST(AudioDeviceWiring, TheClosedLidFromLogindAsksInTheWarningWindowBeforeTakingTheBuiltInMicrophone)
{
    test::DBusMockBus bus;
    ASSERT_TRUE(bus.isRunning());
    ASSERT_TRUE(bus.startMock(QStringLiteral("logind")));
    // Added before anything connects, so that the very first reading already finds the lid closed.
    bus.callMock(kLogind, kLogindPath, QStringLiteral("AddProperty"), {kManager, QStringLiteral("LidClosed"), true});

    Devices devices;
    CountingAlert alert;
    CompositorStatus compositing(std::make_unique<SettableCompositorWatch>(true));
    // Held by pointer so that the test can destroy it before the device manager, as its last part
    // needs.
    auto warnings = std::make_unique<WarningWindowController>(alert, &compositing);
    askAboutClosedLidIn(*devices.manager, *warnings, bus.connect(QStringLiteral("velm-system")));
    ASSERT_TRUE(test::waitUntil([&] { return devices.defaultInput() == QStringLiteral("headset"); }, 5000))
        << "the closed lid read at start keeps the built-in microphone out of the default";

    // "Choose Another" leaves the choice as it was.
    devices.manager->selectDevice(devices.listed(QStringLiteral("builtin")));
    ASSERT_TRUE(test::waitUntil([&] { return warnings->window() != nullptr; }, 3000));
    EXPECT_EQ(warnings->window()->card()->config(), WarningConfig::lidClosed());
    EXPECT_EQ(alert.plays, 1);
    // Still empty while the question is open: asking for the device must not select it before
    // there is an answer.
    EXPECT_EQ(devices.manager->selectedDeviceID(), QString());
    warnings->window()->card()->primaryButton()->click();
    EXPECT_EQ(devices.manager->selectedDeviceID(), QString());
    // The old window has to be gone first, or the next wait for a window would be satisfied by it.
    ASSERT_TRUE(test::waitUntil([&] { return warnings->window() == nullptr; }, 3000));

    // "Use Anyway" takes it.
    devices.manager->selectDevice(devices.listed(QStringLiteral("builtin")));
    ASSERT_TRUE(test::waitUntil([&] { return warnings->window() != nullptr; }, 3000));
    warnings->window()->card()->secondaryButton()->click();
    EXPECT_EQ(devices.manager->selectedDeviceID(), QStringLiteral("builtin"));
    ASSERT_TRUE(test::waitUntil([&] { return warnings->window() == nullptr; }, 3000));

    // The lid opened (read again after waking): the built-in microphone is the default again.
    devices.manager->storeSelection(std::nullopt);
    setLid(bus, false);
    ASSERT_TRUE(test::waitUntil([&] { return devices.defaultInput() == QStringLiteral("builtin"); }, 5000));

    // Closed again with the warning window gone: nobody can be asked, so the choice stands.
    setLid(bus, true);
    // Waits until the closed lid has been noticed. Selecting earlier could succeed merely because
    // the lid still counted as open.
    ASSERT_TRUE(test::waitUntil([&] { return devices.defaultInput() == QStringLiteral("headset"); }, 5000));
    // The manager outlives the window it asks in, so its question must cope with the controller
    // being gone and settle at once.
    warnings.reset();
    devices.manager->selectDevice(devices.listed(QStringLiteral("builtin")));
    EXPECT_EQ(devices.manager->selectedDeviceID(), QStringLiteral("builtin"));
}

TEST(AudioDeviceWiring, AMeetingStartingMidDictationRestoresTheOutputOnce)
{
    test::TempDir temp;
    ScriptedOutputVolume output;
    // Both channels stand at 32768, which reads as a volume of 0.5, the value expected back after
    // the meeting starts.
    output.put(OutputDeviceState{"speakers", {32768, 32768}, false, false, 48000});
    Devices devices(&output);
    RecordingMetadataWriter writer;
    // The factory captures the writer and the temporary directory by reference, so both are
    // declared before the registry.
    RecordingSessionRegistry sessions([&](RecordingSession::Kind kind) {
        RecordingSession::Options options;
        options.kind = kind;
        options.baseDirectory = temp.filePath(QStringLiteral("recordings"));
        return std::make_shared<RecordingSession>(std::move(options), writer, nullptr, nullptr);
    });
    liftPlaybackSuppressionWhenMeetingStarts(*devices.manager, sessions);

    // The token is held to the end of the test, so the restoring seen below comes from the meeting
    // and not from releasing it.
    auto token = devices.manager->beginPlaybackSuppression(PlaybackSuppression::duck);
    ASSERT_TRUE(token);
    devices.manager->waitForPlaybackFades();
    EXPECT_NEAR(output.state("speakers").volume(), 0.15, 1e-4);

    ASSERT_TRUE(sessions.startMeetingSession());
    devices.manager->waitForPlaybackFades();
    EXPECT_TRUE(token->isRestored);
    EXPECT_NEAR(output.state("speakers").volume(), 0.5, 1e-4);

    // The meeting's end and a second meeting change nothing more.
    output.clearHistory();
    sessions.meetingStopped();
    ASSERT_TRUE(sessions.startMeetingSession());
    devices.manager->waitForPlaybackFades();
    // Looks at the writes and not at the volume: writing 0.5 a second time would leave the volume
    // equal and go unnoticed.
    EXPECT_TRUE(output.history().empty());
    // Ends the second meeting before the registry and the directory it records into are destroyed.
    sessions.meetingStopped();
}

} // namespace velm
