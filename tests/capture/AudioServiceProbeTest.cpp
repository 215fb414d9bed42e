/*
 * Checks how the program start reacts to a sound server that answers, stays silent or is
 * restarted, and how device properties are read from a list. The start-up tests pair a scripted
 * server, whose probe takes a set time, with a scripted user, then compare the return value with
 * counts of alerts, restarts and relaunches. Two more tests use a probe started ahead of the
 * question, including one that outlives the object that started it.
 */
#include "audio/AudioServiceProbe.h"
#include "audio/AudioDeviceProperties.h"
#include "platform/fake/ScriptedAudioDeviceList.h"
#include "platform/fake/ScriptedSoundServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <semaphore>

using namespace velm;

namespace {

struct ScriptedRecoveryUi final : AudioServiceRecoveryUi {
    std::vector<bool> answers; ///< true: quit
    int alerts = 0;
    int relaunches = 0;
    // The alert count doubles as the index of the next answer. One alert more than the script
    // holds makes at() throw, so an unexpected alert cannot pass unnoticed.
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
        {{true}, {}, 1, 0, 0},                           // quit at once
        {{false}, {true}, 1, 1, 1},                      // restart works: relaunch
        {{false, false, true}, {false, false}, 3, 2, 0}, // restart refused twice, then quit
    };
    for (const auto& c : cases) {
        ScriptedSoundServer server;
        // Each probe needs 600 ms against a limit of 0.2 s, so none answers in time. In the last
        // case two alerts each lead to a refused restart and the third answer quits: 3 alerts, 2
        // restarts, no relaunch.
        server.answerDelayMs = 600;
        ScriptedRecoveryUi ui;
        ui.answers = c.answers;
        // Passes probes on to the slow server but plays back its own restart results in order, so
        // that one case can mix refusals and successes.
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
        // False also covers the restart that works: the relaunched application takes over and this
        // one must not go on.
        EXPECT_FALSE(ensureSoundServerResponds(scripted, ui, 0.2));
        EXPECT_EQ(ui.alerts, c.alerts);
        EXPECT_EQ(server.restarts.load(), c.restarts);
        EXPECT_EQ(ui.relaunches, c.relaunches);
    }
}

TEST(AudioServiceProbeTest, AProbeStartedAheadIsAnsweredByTheTimeTheEntryAsks)
{
    // The program entry starts the probe, sets up, then asks: a probe that
    // answered meanwhile lets the application start even with no time left.
    std::binary_semaphore answered(0);
    ScriptedSoundServer server;
    TimedWork probe([&] {
        server.probe();
        answered.release();
    });
    answered.acquire();
    ScriptedRecoveryUi ui;
    EXPECT_TRUE(ensureSoundServerResponds(probe, server, ui, 0.0));
    EXPECT_EQ(ui.alerts, 0);
}

TEST(AudioServiceProbeTest, AProbeStillRunningWhenItGoesFinishesOnItsOwn)
{
    // The thread outlives the block below, so it shares ownership of both semaphores instead of
    // referring to locals.
    auto release = std::make_shared<std::binary_semaphore>(0);
    auto finished = std::make_shared<std::binary_semaphore>(0);
    {
        TimedWork stuck([release, finished] {
            release->acquire();
            finished->release();
        });
        EXPECT_FALSE(stuck.waitFor(0.05)) << "a hung probe is not waited for beyond its limit";
    }
    // Released only after the TimedWork is gone: a destructor that waited for its thread would
    // hang this test.
    release->release();
    EXPECT_TRUE(finished->try_acquire_for(std::chrono::seconds(10))) << "the thread ends whenever the call returns";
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
    // A reduced rate needs both conditions: device 3 is Bluetooth at 16 kHz, device 4 is Bluetooth
    // at 48 kHz, and device 5 has the low rate without Bluetooth. Ids 0 and 9 are not in the list
    // and give false for both.
    for (const Case c : {Case{0, false, false}, Case{3, true, true}, Case{4, true, false}, Case{5, false, false},
                         Case{9, false, false}}) {
        EXPECT_EQ(isBluetoothAudioDevice(list, c.id), c.bluetooth) << c.id;
        EXPECT_EQ(audioDeviceTransport(list, c.id), c.reducedRate) << c.id;
    }
    EXPECT_EQ(audioDeviceUID(list, 5), QStringLiteral("alsa_input.usb"));
    EXPECT_FALSE(audioDeviceUID(list, 0));
    EXPECT_FALSE(audioDeviceUID(list, 9));
}
