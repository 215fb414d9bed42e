// The scripted call recorded through the meeting capture pipeline on a sound
// server of its own, per loudspeaker delay: ERLE (median over the remote-only
// stretch's 100 ms windows), the local voice's level in the mix alone and in
// double talk, the system audio's offset against the microphone and the time
// from the first remote speech until ERLE stays at 25 dB. The same call on the
// scripted clock is velm_meeting_capture_timing_bench. Run by hand:
// build/tests/meeting/velm_meeting_echo_call_bench [delay ms ...]
#include "PulseEchoCall.h"

#include "support/BenchFigure.h"

#include "../../audio/PrivatePulseDaemon.h"

#include <QCoreApplication>

#include <cmath>
#include <cstdio>
#include <string>

using namespace velm;

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    std::vector<int> delays;
    for (int i = 1; i < argc; ++i)
        delays.push_back(std::atoi(argv[i]));
    if (delays.empty())
        delays = {10, 30, 80, 150};
    std::printf("%8s %14s %12s %12s %14s %14s %14s\n", "delay", "first sentence", "ERLE median", "converged",
                "local alone", "double talk", "system offset");
    int failures = 0;
    for (const int delayMs : delays) {
        const velmoecho::fixture::Scenario scenario = velmoecho::fixture::makeScenario({delayMs, 150, 0.0});
        if (scenario.render.empty()) {
            std::fprintf(stderr, "espeak-ng and sox are needed to make the speech\n");
            return 1;
        }
        test::TempDir fifoDir;
        const QString fifo = fifoDir.filePath(QStringLiteral("microphone.fifo"));
        test::PrivatePulseDaemon daemon(
            {QStringLiteral("module-null-sink sink_name=speakers rate=48000 channels=2"),
             QStringLiteral("module-pipe-source source_name=microphone file=%1 format=s16le rate=16000 channels=1")
                 .arg(fifo)});
        if (!daemon.isReady() || test::PrivatePulseDaemon::pactl({"set-default-sink", "speakers"}).isNull() ||
            test::PrivatePulseDaemon::pactl({"set-default-source", "microphone"}).isNull()) {
            std::fprintf(stderr, "pulseaudio did not come up: %s\n", daemon.output().c_str());
            return 1;
        }
        test::PulseEchoCall call;
        call.delayMs = delayMs;
        call.length = scenario.doubleTalkEnd + 8000;
        const test::PulseEchoCall::Result result = call.run(scenario, fifo);
        if (!result.failure.empty()) {
            std::fprintf(stderr, "%d ms: %s\n", delayMs, result.failure.c_str());
            ++failures;
            continue;
        }
        const test::EchoCallMeasures measures = test::measureEchoCall(scenario, result);
        std::printf("%5d ms %11.1f dB %9.1f dB %10.1f s %11.1f dB %11.1f dB %11.1f ms\n", delayMs,
                    measures.firstSentenceErleDb, measures.erleMedianDb, measures.convergenceSeconds,
                    measures.localOnlyChangeDb, measures.doubleTalkChangeDb, result.streamOffsetMs);
        const std::string figure = "meeting-echo-call-" + std::to_string(delayMs) + "ms-";
        bench::benchAtLeast((figure + "erle-median").c_str(), measures.erleMedianDb, "dB", 25);
        bench::benchAtLeast((figure + "erle-first-sentence").c_str(), measures.firstSentenceErleDb, "dB", 25);
        bench::benchAtMost((figure + "local-voice-loss").c_str(),
                           std::max(std::fabs(measures.localOnlyChangeDb), std::fabs(measures.doubleTalkChangeDb)),
                           "dB", 3);
        bench::benchAtMost((figure + "stream-offset").c_str(), std::fabs(result.streamOffsetMs), "ms", 10);
        bench::benchAtMost((figure + "convergence").c_str(), measures.convergenceSeconds, "s", 3);
    }
    return failures == 0 ? 0 : 1;
}
