// A two-voice call recorded through the meeting capture pipeline on a sound
// server of the test's own: the remote voice is played into a null sink and
// its echo leaks into the pipe microphone beside the local voice. The echo
// must go and the local voice must stay whole.
#include "PulseEchoCall.h"

#include "support/SkipOrFail.h"

#include "../../audio/PrivatePulseDaemon.h"

#include <gtest/gtest.h>

#include <cstdio>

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
    // and 43 to 48 dB later, the local voice -2.4 to -2.8 dB in double talk,
    // where the canceller's lightest suppression still takes its share. A
    // canceller that learnt the room on the call's first words left 6.5 dB
    // (150 ms) to 36 dB (10 ms) of them; the fault this guards against in
    // double talk cut the local voice by 5 to 15 dB.
    EXPECT_GE(measures.firstSentenceErleDb, 25.0);
    EXPECT_GE(measures.erleMedianDb, 25.0);
    EXPECT_LE(std::fabs(measures.localOnlyChangeDb), 3.0);
    EXPECT_LE(std::fabs(measures.doubleTalkChangeDb), 3.0);
}

// A headset's or a laptop's loudspeaker a hand's width from its microphone,
// a room, a loudspeaker across a room and a wireless one.
INSTANTIATE_TEST_SUITE_P(LoudspeakerDelay, MeetingEchoIntegrationTest, ::testing::Values(10, 30, 80, 150),
                         [](const ::testing::TestParamInfo<int>& info) { return std::to_string(info.param) + "ms"; });

} // namespace
} // namespace velm
