// Which programs play, and which clients are this application, over streams
// held in memory.
#include "audio/SystemAudioHardware.h"
#include "platform/fake/ScriptedAudioClients.h"
#include "platform/fake/ScriptedOutputVolume.h"
#include "platform/fake/ScriptedSoundServerSinks.h"

#include <gtest/gtest.h>

namespace velm {
namespace {

// Scripted clients, sinks and volumes stand in for the sound server, so each test sets what the
// server holds and reads back what SystemAudioHardware concludes or does. The stream tests build
// their input with playing() and recording() and compare it with one fixed process id for this
// application. The sink tests use static functions that take the scripted server as an argument,
// then look at the recorded calls and at the sinks left over. Order matters in the teardown and
// recovery tests, because they compare the whole call list.
constexpr int64_t kOwnPID = 4242;

// The direction keeps its default, which the cases below count as playback. The binary doubles as
// the application name, so the two never disagree in these streams.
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

// A stream is ours by process id or by binary: the helper has pid 77, not 4242, and is still left
// out because of its name. A stream without a process id counts as another program, and one
// foreign playback is enough even beside a stream of our own pid.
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
    // Built before any stream is set, and the streams are replaced twice afterwards, so the
    // answers must follow the clients' present state.
    SystemAudioHardware hardware(clients, kOwnPID);
    // The playback and the recording share pid 4242 and give one entry. mpv is neither our pid nor
    // our binary and gives none.
    clients.set({playing(kOwnPID, "velmorandine"), recording(kOwnPID, "velmorandine"), playing(77, "mpv")});
    EXPECT_EQ(hardware.ownInstancePIDs(), std::vector<int64_t>{kOwnPID});
    EXPECT_FALSE(hardware.otherInstanceIsRunning());

    // Pid 90 runs our binary under a foreign pid, which makes it another instance. The third
    // stream has our binary but no pid, so there is nothing to list for it.
    clients.set({playing(90, "velmorandine"), playing(kOwnPID, "velmorandine"), playing(std::nullopt, "velmorandine")});
    EXPECT_EQ(hardware.ownInstancePIDs(), (std::vector<int64_t>{90, kOwnPID}));
    EXPECT_TRUE(hardware.otherInstanceIsRunning());

    // The streams set above are not taken away, yet an unreachable server reads as no instances
    // and nothing playing.
    clients.unreachable = true;
    EXPECT_TRUE(hardware.ownInstancePIDs().empty());
    EXPECT_FALSE(hardware.otherProcessIsPlaying());
    EXPECT_FALSE(hardware.otherInstanceIsRunning());
}

TEST(SystemAudioHardwareTest, NullSinksGetDistinctNamesUnderOurPrefixAndCarryOurMarker)
{
    ScriptedSoundServerSinks sinks;
    // Both sinks get the same description, so the difference between their names has to come from
    // the part after the prefix.
    const auto first = SystemAudioHardware::makeNullSink(sinks, QStringLiteral("Velmorandine Zuruve"));
    const auto second = SystemAudioHardware::makeNullSink(sinks, QStringLiteral("Velmorandine Zuruve"));
    // The result is a variant, and std::get would throw if it held an error instead of a sink.
    ASSERT_TRUE(std::holds_alternative<SystemAudioHardware::NullSink>(first));
    ASSERT_TRUE(std::holds_alternative<SystemAudioHardware::NullSink>(second));
    const QString firstName = std::get<SystemAudioHardware::NullSink>(first).name;
    const QString secondName = std::get<SystemAudioHardware::NullSink>(second).name;
    EXPECT_NE(firstName, secondName);
    for (const QString& name : {firstName, secondName}) {
        // The prefix is spelled out here while the next step cuts by the length of
        // kNullSinkPrefix, so a changed constant is noticed.
        ASSERT_TRUE(name.startsWith(QLatin1String("com.brasquelin.velmorandine.muffle.")));
        const QString uuid = name.mid(int(qstrlen(SystemAudioHardware::kNullSinkPrefix)));
        // fromString gives a null id for text it cannot parse.
        EXPECT_FALSE(QUuid::fromString(uuid).isNull()) << uuid.toStdString();
        EXPECT_EQ(uuid, uuid.toUpper());
    }
    ASSERT_EQ(sinks.current.size(), 2u);
    // Recovery looks for this property as well as the name prefix; a sink without it would stay
    // behind after a crash.
    EXPECT_EQ(sinks.current[0].properties.at(QStringLiteral("com.brasquelin.velmorandine.owner")),
              QStringLiteral("velmorandine"));
    EXPECT_EQ(sinks.current[0].properties.at(QStringLiteral("device.description")),
              QStringLiteral("Velmorandine Zuruve"));
}

TEST(SystemAudioHardwareTest, TearDownStopsOurStreamsMovesTheOthersBackThenUnloads)
{
    // Failing moves must change neither the calls nor the result: the remaining move and the
    // unload still happen.
    for (const bool movesFail : {false, true}) {
        SCOPED_TRACE(movesFail);
        ScriptedSoundServerSinks sinks;
        const auto made = std::get<SystemAudioHardware::NullSink>(
            SystemAudioHardware::makeNullSink(sinks, QStringLiteral("Velmorandine Zuruve")));
        sinks.failingMoves = movesFail; // a moved program that quit in between
        // Forgets whatever making the sink recorded, so the comparison below covers the teardown
        // alone.
        sinks.calls.clear();
        // The stop callback writes into the same list as the scripted server, which puts its place
        // in the order under test. The moves precede the unload because a stream still on the sink
        // would lose its output with it.
        const auto error =
            SystemAudioHardware::tearDownNullSink(sinks, made, [&] { sinks.calls << QStringLiteral("stop ours"); },
                                                  {{7, QStringLiteral("speakers")}, {8, QStringLiteral("headphones")}});
        EXPECT_FALSE(error);
        EXPECT_EQ(sinks.calls, (QStringList{"stop ours", "move 7 speakers", "move 8 headphones",
                                            QStringLiteral("unload %1").arg(made.module)}));
        EXPECT_TRUE(sinks.current.empty());
    }
    ScriptedSoundServerSinks refusing;
    const auto made = std::get<SystemAudioHardware::NullSink>(
        SystemAudioHardware::makeNullSink(refusing, QStringLiteral("Velmorandine Zuruve")));
    refusing.failingUnloads = true;
    // Nothing to stop and nothing to move; the unload is attempted all the same, and its refusal
    // is the one failure handed back.
    const auto error = SystemAudioHardware::tearDownNullSink(refusing, made, {}, {});
    ASSERT_TRUE(error);
    EXPECT_EQ(error->call, QStringLiteral("pa_context_unload_module"));
    EXPECT_EQ(error->status, 5);
    EXPECT_EQ(error->text(), QStringLiteral("pa_context_unload_module 5"));
}

TEST(SystemAudioHardwareTest, RecoveryRemovesOnlyOurLeftoverSinks)
{
    const auto sink = [](uint32_t index, const char* name, std::optional<uint32_t> module,
                         std::map<QString, QString> properties) {
        return ServerSink{index, QString::fromLatin1(name), module, std::move(properties)};
    };
    const std::map<QString, QString> ours{
        {QStringLiteral("com.brasquelin.velmorandine.owner"), QStringLiteral("velmorandine")}};
    ScriptedSoundServerSinks sinks;
    // Only sink 2 has the name prefix, the right owner value and a module. Each of the others
    // lacks at least one of the three and must survive.
    sinks.current = {
        sink(1, "speakers", 3, {}),
        sink(2, "com.brasquelin.velmorandine.muffle.0D1E", 4, ours),
        sink(3, "com.brasquelin.velmorandine.muffle.FFFF", 5, {}), // another program's, by name only
        sink(4, "com.brasquelin.velmorandine.muffle.AAAA", 6,
             {{QStringLiteral("com.brasquelin.velmorandine.owner"), QStringLiteral("someone-else")}}),
        sink(5, "elsewhere", 7, ours), // our marker without our name: not one of ours either
        sink(6, "com.brasquelin.velmorandine.muffle.BBBB", std::nullopt, ours), // no module to unload
    };
    EXPECT_EQ(SystemAudioHardware::recoverLeftoverSinks(sinks), 1);
    // Unloading goes by module, so sink 2 is removed as "unload 4". Six sinks less one leaves
    // five.
    EXPECT_EQ(sinks.calls, (QStringList{"list", "unload 4"}));
    EXPECT_EQ(sinks.current.size(), 5u);

    ScriptedSoundServerSinks unreachable;
    unreachable.unreachable = true;
    EXPECT_EQ(SystemAudioHardware::recoverLeftoverSinks(unreachable), 0);
}

TEST(SystemAudioHardwareTest, VirtualMainVolumeIsTheOutputsLoudestChannel)
{
    ScriptedOutputVolume outputs;
    OutputDeviceState speakers;
    speakers.name = QStringLiteral("speakers");
    speakers.channelVolumes = {OutputDeviceState::kNormalVolume / 4, OutputDeviceState::kNormalVolume / 2};
    outputs.put(speakers);
    // The channels stand at 0.25 and 0.5; the maximum is 0.5, where an average would give 0.375.
    EXPECT_EQ(SystemAudioHardware::virtualMainVolume(outputs, QStringLiteral("speakers")), 0.5f);
    // A missing output gives no value at all, which a caller can tell apart from a volume of 0.
    EXPECT_FALSE(SystemAudioHardware::virtualMainVolume(outputs, QStringLiteral("gone")));
}

} // namespace
} // namespace velm
