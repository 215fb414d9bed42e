/*
 * Checks which microphone PulseRecorderDevices picks and how it pauses other players for a
 * dictation. The fixture scripts the device list and the media adapter. The choice goes in through
 * UserDefaults, and the pausing is read back from the commands that reached the adapter through
 * MediaRemote.
 */
#include "app/PulseRecorderDevices.h"
#include "audio/MediaRemote.h"
#include "platform/fake/ScriptedAudioDeviceList.h"
#include "platform/fake/ScriptedMediaRemoteAdapter.h"
#include "support/EventLoop.h"
#include "support/TaskOutcome.h"
#include "util/NotificationCenter.h"
#include "util/UserDefaults.h"

#include <gtest/gtest.h>

namespace velm {
namespace {

class PulseRecorderDevicesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The last argument names device 4, the built-in one, as the system default. The last
        // field of a device marks a monitor.
        m_list.setDevices({{3, "Headset", "headset", false, 16000, 1, false},
                           {4, "Built-in", "builtin", false, 48000, 2, false},
                           {5, "Monitor of speakers", "speakers.monitor", false, 48000, 2, true}},
                          4);
    }
    // The device is delivered by a task, so this runs the event loop until it arrives.
    std::optional<VLAudioDevice> active() { return test::waitForValue(m_devices.activeInputDevice()); }

    ScriptedAudioDeviceList m_list;
    UserDefaults m_defaults{std::make_unique<InMemoryDefaultsBackend>()};
    NotificationCenter m_bus;
    ScriptedMediaRemoteAdapter m_adapter;
    MediaRemote m_media{&m_adapter};
    bool m_meeting = false;
    // Declared last because it is built from the members above. The meeting is asked for through a
    // function, so a test can change m_meeting afterwards.
    PulseRecorderDevices m_devices{m_list, m_defaults, m_bus, &m_media, [this] { return m_meeting; }};
};

TEST_F(PulseRecorderDevicesTest, ChosenDeviceElseTheDefaultAndNeverAMonitor)
{
    struct Case {
        QString selected;
        QString expected;
    };
    // An empty choice and an unplugged device both give "builtin". The monitor is in the list, yet
    // choosing it gives "builtin" as well.
    for (const Case& c : {Case{"", "builtin"}, Case{"headset", "headset"}, Case{"unplugged", "builtin"},
                          Case{"speakers.monitor", "builtin"}}) {
        m_defaults.setValue("selectedDeviceID", c.selected);
        const auto device = active();
        ASSERT_TRUE(device) << c.selected.toStdString();
        EXPECT_EQ(device->uniqueID, c.expected) << c.selected.toStdString();
    }
    QStringList listed;
    for (const VLAudioDevice& device : m_devices.inputDevices())
        listed << device.uniqueID;
    // Keeps the order of the device list and leaves the monitor out.
    EXPECT_EQ(listed, (QStringList{"headset", "builtin"}));
    EXPECT_EQ(m_devices.systemDefaultChoiceLabel(), "Built-in (Default)");
}

TEST_F(PulseRecorderDevicesTest, OtherMediaArePausedForTheDictationAndOnlyThenResumed)
{
    // Playing: paused at the start, resumed at the end.
    m_adapter.outcomes.push_back({0, "{\"playing\":true}", {}});
    auto token = m_devices.beginPlaybackSuppression(PlaybackSuppression::pause);
    ASSERT_TRUE(token);
    ASSERT_TRUE(test::waitUntil([&] { return m_adapter.runs.size() == 2; }));
    // The player is asked first; "send 1" follows only because the scripted answer said it was
    // playing.
    EXPECT_EQ(m_adapter.runs, (QStringList{"get", "send 1"}));
    token->onRestore();
    ASSERT_TRUE(test::waitUntil([&] { return m_adapter.runs.size() == 3; }));
    EXPECT_EQ(m_adapter.runs.last(), "send 0");

    // Nothing playing: nothing is paused, so nothing is resumed (a player the user paused stays paused).
    m_adapter.runs.clear();
    m_adapter.outcomes.push_back({0, "{\"playing\":false}", {}});
    token = m_devices.beginPlaybackSuppression(PlaybackSuppression::pause);
    // Lets the question go out before the restore, so that the restore meets a known answer.
    ASSERT_TRUE(test::waitUntil([&] { return m_adapter.runs.size() == 1; }));
    token->onRestore();
    // A wrongly sent resume would come late, so the loop runs a little before the commands are
    // compared.
    test::spinFor(20);
    EXPECT_EQ(m_adapter.runs, QStringList{"get"});
}

TEST_F(PulseRecorderDevicesTest, NothingIsTouchedToKeepPlayingOrDuringAMeeting)
{
    // No token means there is nothing to restore later.
    EXPECT_EQ(m_devices.beginPlaybackSuppression(PlaybackSuppression::keepPlaying), nullptr);
    m_meeting = true;
    EXPECT_EQ(m_devices.beginPlaybackSuppression(PlaybackSuppression::pause), nullptr);
    // Commands reach the adapter asynchronously; an empty list checked at once would prove
    // nothing.
    test::spinFor(10);
    EXPECT_TRUE(m_adapter.runs.isEmpty());
}

} // namespace
} // namespace velm
