// A two-voice call recorded through the meeting capture pipeline on a sound
// server of the test's own: the remote voice is played into a null sink and
// its echo leaks into the pipe microphone beside the local voice. The echo
// must go and the local voice must stay whole.
#include "PulseEchoCall.h"

#include "support/SkipOrFail.h"

#include "../../audio/PrivatePulseDaemon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>

namespace velm {
namespace {

class MeetingEchoIntegrationTest : public ::testing::TestWithParam<int> {};

TEST_P(MeetingEchoIntegrationTest, RemoteEchoGoesAndTheLocalVoiceStaysWhole)
{
    const int delayMs = GetParam();
    if (!test::PrivatePulseDaemon::toolsInstalled({"pulseaudio", "pactl"}))
        SKIP_OR_FAIL_UNDER_CI("pulseaudio or pactl is not installed");
    const velmoecho::fixture::Scenario scenario = velmoecho::fixture::makeScenario({delayMs, 150, 0.0});
    if (scenario.render.empty())
        SKIP_OR_FAIL_UNDER_CI("espeak-ng and sox are needed to make the speech");
    test::TempDir fifoDir;
    const QString fifo = fifoDir.filePath(QStringLiteral("microphone.fifo"));
    test::PrivatePulseDaemon daemon(
        {QStringLiteral("module-null-sink sink_name=speakers rate=48000 channels=2"),
         QStringLiteral("module-pipe-source source_name=microphone file=%1 format=s16le rate=16000 channels=1")
             .arg(fifo)});
    if (!daemon.isReady())
        SKIP_OR_FAIL_UNDER_CI("pulseaudio did not come up: " << daemon.output());
    ASSERT_FALSE(test::PrivatePulseDaemon::pactl({"set-default-sink", "speakers"}).isNull());
    ASSERT_FALSE(test::PrivatePulseDaemon::pactl({"set-default-source", "microphone"}).isNull());

    test::PulseEchoCall call;
    call.delayMs = delayMs;
    // Remote voice alone, local voice alone, then both at once.
    call.length = scenario.doubleTalkEnd + 8000;
    const test::PulseEchoCall::Result result = call.run(scenario, fifo);
    ASSERT_TRUE(result.failure.empty()) << result.failure;
    const test::EchoCallMeasures measures = test::measureEchoCall(scenario, result);
    std::printf("[%d ms] ERLE first sentence %.1f dB, median %.1f dB over %zu windows, converged after %.1f s; local "
                "voice %+.1f dB alone, %+.1f dB in double talk; system audio %+.1f ms off\n",
                delayMs, measures.firstSentenceErleDb, measures.erleMedianDb, measures.remoteOnlyErleDb.size(),
                measures.convergenceSeconds, measures.localOnlyChangeDb, measures.doubleTalkChangeDb,
                result.streamOffsetMs);
    ASSERT_GE(measures.remoteOnlyErleDb.size(), 50u);
    // Measured on a loaded machine: ERLE 39 to 48 dB over the first sentence
    // and 41 to 48 dB later, the local voice -1.9 to -2.2 dB in double talk,
    // where the canceller's lightest suppression still takes its share
    // (-2.4 to -2.8 dB with the extended filter's stronger suppressor). A
    // canceller that learnt the room on the call's first words left 6.5 dB
    // (150 ms) to 36 dB (10 ms) of them; the fault this guards against in
    // double talk cut the local voice by 5 to 15 dB.
    EXPECT_GE(measures.firstSentenceErleDb, 25.0);
    EXPECT_GE(measures.erleMedianDb, 25.0);
    EXPECT_LE(std::fabs(measures.localOnlyChangeDb), 3.0);
    EXPECT_LE(std::fabs(measures.doubleTalkChangeDb), 3.0);
}

/// The call's first words, the output's monitor as the system audio: the
/// meeting starts on a call already playing, a quarter of a second before
/// its first words or as they begin, and their echo reaches the pipe
/// microphone at once, along the path a laptop's small loudspeaker and its
/// room give, or the same with a longer tail or a volume turned mid-call.
/// Or the meeting starts first, and the other side speaks 0.5 to 3 s after
/// New recording, its call already playing while the captures come up (the
/// programs' tap as the system audio).
struct FirstWordsCall {
    const char* name;
    int delayMs;
    test::LoudspeakerEcho echo;
    /// 0: the meeting joins a call already playing; else the meeting starts
    /// first and the other side speaks about this long after (s).
    double callStartsAfterSeconds = 0;
    /// The other side says a short hello and pauses before its sentence.
    bool greeting = false;
    /// How late the system audio's capture times date it (ms).
    double systemStampOffsetMs = 0;
};

void PrintTo(const FirstWordsCall& call, std::ostream* out)
{
    *out << call.name << " " << call.delayMs << " ms";
}

class MeetingFirstWordsEchoIntegrationTest : public ::testing::TestWithParam<FirstWordsCall> {
protected:
    /// A loudspeaker later than this leaves the echo written into the
    /// microphone before the sound it echoes (the pairing looks 20 ms
    /// ahead): a call whose player a busy machine starved is no call a user
    /// could hear. (Earlier readings are the latency's own stray.)
    static constexpr double kLoudspeakerSlipToleranceMs = 10;

    /// Records the scenario (its first `length` samples; 0: all of it),
    /// again when the loudspeaker slipped; empty when it was recorded, else
    /// why not.
    std::string record(const velmoecho::fixture::Scenario& scenario, test::PulseEchoCall::Result& result,
                       std::size_t length = 0)
    {
        double slipped = 0;
        for (int attempt = 0; attempt < 3; ++attempt) {
            const std::string failure = recordOnce(scenario, result, length);
            if (!failure.empty() || result.loudspeakerSlipMs <= kLoudspeakerSlipToleranceMs)
                return failure;
            slipped = result.loudspeakerSlipMs;
            std::printf("[%s %d ms] the loudspeaker slipped %+.1f ms during the call: recorded again\n",
                        GetParam().name, GetParam().delayMs, slipped);
        }
        return "the loudspeaker slipped in every attempt (" + std::to_string(slipped) +
               " ms the last): the machine is too busy to play the call on time";
    }

    std::string recordOnce(const velmoecho::fixture::Scenario& scenario, test::PulseEchoCall::Result& result,
                           std::size_t length)
    {
        test::TempDir fifoDir;
        const QString fifo = fifoDir.filePath(QStringLiteral("microphone.fifo"));
        test::PrivatePulseDaemon daemon(
            {QStringLiteral("module-null-sink sink_name=speakers rate=48000 channels=2"),
             QStringLiteral("module-pipe-source source_name=microphone file=%1 format=s16le rate=16000 channels=1")
                 .arg(fifo)});
        if (!daemon.isReady())
            return "pulseaudio did not come up: " + daemon.output();
        if (test::PrivatePulseDaemon::pactl({"set-default-sink", "speakers"}).isNull() ||
            test::PrivatePulseDaemon::pactl({"set-default-source", "microphone"}).isNull())
            return "pactl could not set the defaults";
        test::PulseEchoCall call;
        call.delayMs = GetParam().delayMs;
        call.length = length;
        call.echo = GetParam().echo;
        if (call.echo.gainChangeDb != 0)
            call.echo.gainChangeAt = scenario.firstSentenceBegin + std::size_t(call.echo.gainChangeAt);
        call.source = SystemAudioSourceKind::outputMonitor;
        call.capturesJoinTheCall = GetParam().callStartsAfterSeconds == 0;
        if (!call.capturesJoinTheCall) {
            // As New recording starts them: the microphone, then the
            // programs' tap on the call's playback.
            call.source = SystemAudioSourceKind::tap;
            call.leadSeconds = GetParam().callStartsAfterSeconds;
            call.systemAudioAfterMicrophone = true;
            call.leadFromMeetingStart = true;
        }
        call.systemStampOffsetMs = GetParam().systemStampOffsetMs;
        result = call.run(scenario, fifo);
        return result.failure;
    }
};

std::string windowsText(const std::vector<double>& windows)
{
    std::string text;
    for (const double erle : windows)
        text += " " + std::to_string(int(std::lround(erle)));
    return text;
}

TEST_P(MeetingFirstWordsEchoIntegrationTest, TheFirstSentenceIsCleanedAsLaterOnesAndAnAnswerOverItStaysWhole)
{
    const int delayMs = GetParam().delayMs;
    if (!test::PrivatePulseDaemon::toolsInstalled({"pulseaudio", "pactl"}))
        SKIP_OR_FAIL_UNDER_CI("pulseaudio or pactl is not installed");
    const velmoecho::fixture::Scenario silent = test::firstWordsScenario(std::nullopt, GetParam().greeting);
    if (silent.render.empty())
        SKIP_OR_FAIL_UNDER_CI("espeak-ng and sox are needed to make the speech");

    // The user listens to the whole first sentence.
    test::PulseEchoCall::Result result;
    std::string failure = record(silent, result);
    ASSERT_TRUE(failure.empty()) << failure;
    const test::EchoCallMeasures listened = test::measureEchoCall(silent, result);
    const std::string windows = windowsText(listened.firstSentenceErleWindowsDb);
    std::printf("[%s %d ms] first sentence per 320 ms:%s dB, the later one's median %.0f dB; system audio %+.1f ms "
                "off; loudspeaker slipped %+.1f ms, microphone written up to %.1f ms late; captures ran %.2f s after "
                "the start\n",
                GetParam().name, delayMs, windows.c_str(), listened.laterRemoteMedianErleDb, result.streamOffsetMs,
                result.loudspeakerSlipMs, result.microphoneLateMs, result.capturesStartedSeconds);
    // A quieter echo has fewer windows above the floor they are counted from
    // (8 of the laptop's, 6 with the longer tail, 12 of the desk's).
    ASSERT_GE(listened.firstSentenceErleWindowsDb.size(), 5u);
    ASSERT_GT(listened.laterRemoteMedianErleDb, 0.0);
    // Measured on a loaded machine: 40 to 46 dB in every window on the desk
    // loudspeaker's path, 31 to 37 dB on the laptop's (its echo 20 dB down,
    // over a floor 4 dB higher), as in the later sentence. A canceller whose first pass lacked the reference leading
    // into the words left their onset at 24 to 31 dB, and the fault before
    // the hold 8 to 16 dB over the first 320 ms.
    // Counted from New recording, the tap's opening once stalled 3 s on a
    // sound-server request that woke nobody: the other side's words 1.5 s
    // after it had no reference yet, and their first 320 ms kept 20 dB.
    EXPECT_GE(listened.firstSentenceWorstErleDb, 25.0) << windows;
    EXPECT_GE(listened.firstSentenceWorstErleDb, listened.laterRemoteMedianErleDb - 6.0) << windows;

    // The user answers 0.4 s into it, while the canceller still learns the
    // room: the remote voice's first 320 ms, alone, go as well.
    const velmoecho::fixture::Scenario answered = test::firstWordsScenario(0.4, GetParam().greeting);
    // Nothing after the local voice alone is measured here: the remote
    // sentence that follows it is left out (6 s of a 20 s call).
    failure = record(answered, result, answered.nearOnlyEnd + 8000);
    ASSERT_TRUE(failure.empty()) << failure;
    const test::EchoCallMeasures answer = test::measureEchoCall(answered, result);
    const std::string before = windowsText(answer.firstSentenceErleWindowsDb);
    std::printf("[%s %d ms] before the answer per 320 ms:%s dB; the answer over the first sentence %+.1f dB, alone "
                "%+.1f dB; loudspeaker slipped %+.1f ms, microphone written up to %.1f ms late; captures ran %.2f s "
                "after the start\n",
                GetParam().name, delayMs, before.c_str(), answer.doubleTalkChangeDb, answer.localOnlyChangeDb,
                result.loudspeakerSlipMs, result.microphoneLateMs, result.capturesStartedSeconds);
    // One window before the answer, more with a hello before the sentence.
    ASSERT_EQ(answer.firstSentenceErleWindowsDb.size(), GetParam().greeting ? 3u : 1u);
    // Measured: 32 dB before the answer, which kept -1.3 to -2.0 dB (desk:
    // -2.1 to -2.3 dB; -2.7 to -3.3 dB with the extended filter). With the
    // echo's delay measured over the whole held stretch at once, the answer
    // hid it: the pairing stayed where the stamps put it, and the first
    // 320 ms kept 3 to 15 dB of their echo.
    EXPECT_GE(answer.firstSentenceWorstErleDb, 25.0) << before;
    EXPECT_LE(std::fabs(answer.doubleTalkChangeDb), 3.0);
    EXPECT_LE(std::fabs(answer.localOnlyChangeDb), 3.0);
}

test::LoudspeakerEcho longerTail()
{
    test::LoudspeakerEcho echo = test::LoudspeakerEcho::laptop();
    echo.tailMs = 250;
    return echo;
}

test::LoudspeakerEcho turnedUp()
{
    // 6 dB louder from 1.25 s into the first sentence (counted from its start).
    test::LoudspeakerEcho echo = test::LoudspeakerEcho::laptop();
    echo.gainChangeAt = 20000;
    echo.gainChangeDb = 6;
    return echo;
}

// A headset's or a laptop's loudspeaker a hand's width from its microphone,
// a room, a loudspeaker across a room and a wireless one, on a desk
// loudspeaker's path and a laptop's; the room's variants where the echo lies
// outside the canceller's filter until it is measured.
INSTANTIATE_TEST_SUITE_P(Loudspeaker, MeetingFirstWordsEchoIntegrationTest,
                         ::testing::Values(FirstWordsCall{"desk", 10, test::LoudspeakerEcho::desk()},
                                           FirstWordsCall{"desk", 30, test::LoudspeakerEcho::desk()},
                                           FirstWordsCall{"desk", 80, test::LoudspeakerEcho::desk()},
                                           FirstWordsCall{"desk", 150, test::LoudspeakerEcho::desk()},
                                           FirstWordsCall{"laptop", 10, test::LoudspeakerEcho::laptop()},
                                           FirstWordsCall{"laptop", 30, test::LoudspeakerEcho::laptop()},
                                           FirstWordsCall{"laptop", 80, test::LoudspeakerEcho::laptop()},
                                           FirstWordsCall{"laptop", 150, test::LoudspeakerEcho::laptop()},
                                           FirstWordsCall{"longerTail", 80, longerTail()},
                                           FirstWordsCall{"turnedUp", 150, turnedUp()}),
                         [](const ::testing::TestParamInfo<FirstWordsCall>& info) {
                             return std::string(info.param.name) + std::to_string(info.param.delayMs) + "ms";
                         });

// New recording, then the other side speaks within the call's first
// seconds, as most calls begin (one with a hello and a pause first),
// through a room's reflections and a loudspeaker's band. Half a second in,
// the words come as the tap's first sound does: the sound server had mixed
// the call 0.4 s ahead before the tap joined, and the first timing update,
// from before any sound, dated it all that much early for a second; the
// first 320 ms then kept the echo (3 dB), or the pairing missed it for the
// whole call. Dated 80 ms late, the system audio put the echo 60 ms before
// the reference the canceller was given, and it stayed in for the whole call.
INSTANTIATE_TEST_SUITE_P(CallStart, MeetingFirstWordsEchoIntegrationTest,
                         ::testing::Values(FirstWordsCall{"room", 10, test::LoudspeakerEcho::room(), 0.5},
                                           FirstWordsCall{"roomHello", 30, test::LoudspeakerEcho::room(), 1.5, true},
                                           FirstWordsCall{"room", 80, test::LoudspeakerEcho::room(), 3.0},
                                           FirstWordsCall{"room", 150, test::LoudspeakerEcho::room(), 2.0},
                                           // The other side at once, the system audio dated 80 ms late
                                           // by its latency figure: the echo before its reference.
                                           FirstWordsCall{"roomDatedLate", 30, test::LoudspeakerEcho::room(), 0.1,
                                                          false, 80}),
                         [](const ::testing::TestParamInfo<FirstWordsCall>& info) {
                             return std::string(info.param.name) + std::to_string(info.param.delayMs) + "msAfter" +
                                    std::to_string(int(info.param.callStartsAfterSeconds * 10)) + "ds";
                         });

// A headset's or a laptop's loudspeaker a hand's width from its microphone,
// a room, a loudspeaker across a room and a wireless one.
INSTANTIATE_TEST_SUITE_P(LoudspeakerDelay, MeetingEchoIntegrationTest, ::testing::Values(10, 30, 80, 150),
                         [](const ::testing::TestParamInfo<int>& info) { return std::to_string(info.param) + "ms"; });

} // namespace
} // namespace velm
