// Which programs play, and which clients are this application, over streams
// held in memory.
#include "audio/SystemAudioHardware.h"
#include "platform/fake/ScriptedAudioClients.h"

#include <gtest/gtest.h>

namespace velm {
namespace {

constexpr int64_t kOwnPID = 4242;

AudioClientStream playing(std::optional<int64_t> pid, const QString& binary, bool corked = false)
{
    AudioClientStream stream;
    stream.processID = pid;
    stream.processBinary = binary;
    stream.applicationName = binary;
    stream.corked = corked;
    return stream;
}

AudioClientStream recording(std::optional<int64_t> pid, const QString& binary)
{
    AudioClientStream stream = playing(pid, binary);
    stream.direction = AudioClientStream::Direction::recording;
    return stream;
}

TEST(SystemAudioHardwareTest, OnlyAnUnpausedPlaybackOfAnotherProgramCountsAsPlaying)
{
    struct Case {
        const char* what;
        std::vector<AudioClientStream> streams;
        bool otherPlaying;
    };
    const std::vector<Case> cases{
        {"nothing", {}, false},
        {"our own sounds", {playing(kOwnPID, "velmorandine")}, false},
        {"our companion program", {playing(77, "velmorandine-helper")}, false},
        {"a player", {playing(77, "mpv")}, true},
        {"a paused player", {playing(77, "mpv", true)}, false},
        {"a recorder only", {recording(77, "arecord")}, false},
        {"no readable process id", {playing(std::nullopt, "")}, true},
        {"a player calling itself by our name but with our pid missing",
         {playing(78, "mpv"), playing(kOwnPID, "x")},
         true},
    };
    for (const Case& c : cases) {
        ScriptedAudioClients clients;
        clients.set(c.streams);
        SystemAudioHardware hardware(clients, kOwnPID);
        EXPECT_EQ(hardware.otherProcessIsPlaying(), c.otherPlaying) << c.what;
    }
}

TEST(SystemAudioHardwareTest, OwnInstancesAreListedOnceInTheServersOrder)
{
    ScriptedAudioClients clients;
    SystemAudioHardware hardware(clients, kOwnPID);
    clients.set({playing(kOwnPID, "velmorandine"), recording(kOwnPID, "velmorandine"), playing(77, "mpv")});
    EXPECT_EQ(hardware.ownInstancePIDs(), std::vector<int64_t>{kOwnPID});
    EXPECT_FALSE(hardware.otherInstanceIsRunning());

    clients.set({playing(90, "velmorandine"), playing(kOwnPID, "velmorandine"), playing(std::nullopt, "velmorandine")});
    EXPECT_EQ(hardware.ownInstancePIDs(), (std::vector<int64_t>{90, kOwnPID}));
    EXPECT_TRUE(hardware.otherInstanceIsRunning());

    clients.unreachable = true;
    EXPECT_TRUE(hardware.ownInstancePIDs().empty());
    EXPECT_FALSE(hardware.otherProcessIsPlaying());
    EXPECT_FALSE(hardware.otherInstanceIsRunning());
}

} // namespace
} // namespace velm
