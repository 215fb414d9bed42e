#include "audio/AudioDeviceProperties.h"
#include "audio/AudioServiceProbe.h"
#include "platform/fake/ScriptedAudioDeviceList.h"
#include "platform/fake/ScriptedSoundServer.h"

#include <gtest/gtest.h>

using namespace velm;

namespace {

struct ScriptedRecoveryUi final : AudioServiceRecoveryUi {
    std::vector<bool> answers; ///< true: quit
    int alerts = 0;
    int relaunches = 0;
    bool showAudioServiceAlert() override { return answers.at(size_t(alerts++)); }
    void relaunchApplication() override { ++relaunches; }
};

} // namespace

TEST(AudioServiceProbeTest, AnsweringServerStartsTheApplication)
{
    ScriptedSoundServer server;
    server.answerDelayMs = 100;
    ScriptedRecoveryUi ui;
    EXPECT_TRUE(ensureSoundServerResponds(server, ui, 2.0));
    EXPECT_EQ(ui.alerts, 0);
}

TEST(AudioServiceProbeTest, SilentServerOffersRestartUntilItWorksOrTheUserQuits)
{
    struct Case {
        std::vector<bool> answers;
        std::vector<bool> restartResults;
        int alerts;
        int restarts;
        int relaunches;
    };
    const std::vector<Case> cases{
        {{true}, {}, 1, 0, 0},                  // quit at once
        {{false}, {true}, 1, 1, 1},             // restart works: relaunch
        {{false, false, true}, {false, false}, 3, 2, 0}, // restart refused twice, then quit
    };
    for (const auto& c : cases) {
        ScriptedSoundServer server;
        server.answerDelayMs = 600;
        ScriptedRecoveryUi ui;
        ui.answers = c.answers;
        struct RestartScript final : SoundServer {
            ScriptedSoundServer* inner;
            std::vector<bool> results;
            size_t next = 0;
            void probe() override { inner->probe(); }
            bool restart() override
            {
                ++inner->restarts;
                return results.at(next++);
            }
        } scripted;
        scripted.inner = &server;
        scripted.results = c.restartResults;
        EXPECT_FALSE(ensureSoundServerResponds(scripted, ui, 0.2));
        EXPECT_EQ(ui.alerts, c.alerts);
        EXPECT_EQ(server.restarts.load(), c.restarts);
        EXPECT_EQ(ui.relaunches, c.relaunches);
    }
}

TEST(AudioDevicePropertiesTest, BluetoothAndReducedRateTransport)
{
    ScriptedAudioDeviceList list;
    list.setDevices({{3, "Headset", "bluez_input.A", true, 16000, 1, false},
                     {4, "Headset", "bluez_input.B", true, 48000, 1, false},
                     {5, "USB microphone", "alsa_input.usb", false, 16000, 1, false}},
                    3);
    struct Case {
        uint32_t id;
        bool bluetooth;
        bool reducedRate;
    };
    for (const Case c : {Case{0, false, false}, Case{3, true, true}, Case{4, true, false}, Case{5, false, false},
                         Case{9, false, false}}) {
        EXPECT_EQ(isBluetoothAudioDevice(list, c.id), c.bluetooth) << c.id;
        EXPECT_EQ(audioDeviceTransport(list, c.id), c.reducedRate) << c.id;
    }
    EXPECT_EQ(audioDeviceUID(list, 5), QStringLiteral("alsa_input.usb"));
    EXPECT_FALSE(audioDeviceUID(list, 0));
    EXPECT_FALSE(audioDeviceUID(list, 9));
}
