// The scripted call recorded through the meeting capture pipeline on a sound
// server of its own, per loudspeaker delay: ERLE (median over the remote-only
// stretch's 100 ms windows), the local voice's level in the mix alone and in
// double talk, the system audio's offset against the microphone and the time
// from the first remote speech until ERLE stays at 25 dB; then, per delay, a
// meeting whose other side speaks 0, 0.5, 1.5 and 3 s after its start, at
// every delay: each 320 ms of its first sentence and the user's answer over it. The same call on
// the scripted clock is velm_meeting_capture_timing_bench. Run by hand:
// build/tests/meeting/velm_meeting_echo_call_bench [--starts-only] [--after=s] [--system-late=ms] [delay ms ...]
// (--starts-only: the call-start table alone; --after: its lead for every delay;
// --system-late=ms: the system audio's capture times dated that late).
#include "PulseEchoCall.h"

#include "support/BenchFigure.h"

#include "../../audio/PrivatePulseDaemon.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

using namespace velm;

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    std::vector<int> delays;
    bool startsOnly = false;
    std::optional<double> everyLead;
    double systemLateMs = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--starts-only")
            startsOnly = true;
        else if (argument.rfind("--after=", 0) == 0)
            everyLead = std::atof(argument.c_str() + 8);
        else if (argument.rfind("--system-late=", 0) == 0)
            systemLateMs = std::atof(argument.c_str() + 14);
        else
            delays.push_back(std::atoi(argv[i]));
    }
    if (delays.empty())
        delays = {10, 30, 80, 150};
    std::printf("%8s %14s %12s %12s %14s %14s %14s\n", "delay", "first sentence", "ERLE median", "converged",
                "local alone", "double talk", "system offset");
    int failures = 0;
    for (const int delayMs : startsOnly ? std::vector<int>{} : delays) {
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

    // New recording, then the other side speaks at once or up to 3 s later
    // (its call playing while the captures come up) through a room's
    // reflections and a loudspeaker's band, at every delay: what each 320 ms
    // of its first sentence lost of its echo, the user's answer 0.4 s into
    // it, and when both captures ran.
    const std::vector<double> callStarts =
        everyLead ? std::vector<double>{*everyLead} : std::vector<double>{0.0, 0.5, 1.5, 3.0};
    std::printf("\n%8s %10s %16s %14s  %s\n", "delay", "call after", "double talk", "captures ran",
                "first sentence per 320 ms (dB)");
    int cleanStarts = 0;
    int starts = 0;
    for (std::size_t i = 0; i < delays.size() * callStarts.size(); ++i) {
        const int delayMs = delays[i % delays.size()];
        const double after = callStarts[i / delays.size()];
        std::string windows;
        double worst = 0;
        double doubleTalk = 0;
        double capturesStarted = 0;
        bool recorded = true;
        for (const bool answered : {false, true}) {
            const velmoecho::fixture::Scenario scenario =
                test::firstWordsScenario(answered ? std::optional<double>(0.4) : std::nullopt);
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
            call.echo = test::LoudspeakerEcho::room();
            call.leadSeconds = after;
            call.systemAudioAfterMicrophone = true;
            call.leadFromMeetingStart = true;
            call.systemStampOffsetMs = systemLateMs;
            const test::PulseEchoCall::Result result = call.run(scenario, fifo);
            if (!result.failure.empty()) {
                std::fprintf(stderr, "%d ms, call after %.1f s: %s\n", delayMs, after, result.failure.c_str());
                recorded = false;
                break;
            }
            const test::EchoCallMeasures measures = test::measureEchoCall(scenario, result);
            capturesStarted = std::max(capturesStarted, result.capturesStartedSeconds);
            if (answered) {
                doubleTalk = measures.doubleTalkChangeDb;
            } else {
                worst = measures.firstSentenceWorstErleDb;
                for (const double erle : measures.firstSentenceErleWindowsDb)
                    windows += " " + std::to_string(int(std::lround(erle)));
            }
        }
        if (!recorded) {
            ++failures;
            continue;
        }
        std::printf("%5d ms %8.1f s %13.1f dB %12.2f s  %s\n", delayMs, after, doubleTalk, capturesStarted,
                    windows.c_str());
        ++starts;
        cleanStarts += worst >= 25 && std::fabs(doubleTalk) <= 3 ? 1 : 0;
        const std::string figure = "meeting-echo-call-start-" + std::to_string(delayMs) + "ms-after-" +
                                   std::to_string(int(std::lround(after * 10))) + "ds-";
        bench::benchAtLeast((figure + "worst-320ms-erle").c_str(), worst, "dB", 25);
        bench::benchAtMost((figure + "double-talk-loss").c_str(), std::fabs(doubleTalk), "dB", 3);
        bench::benchAtMost((figure + "captures-running").c_str(), capturesStarted, "s", 0.5);
    }
    if (starts > 0)
        std::printf("every 320 ms at 25 dB or more and the answer within 3 dB: %d of %d calls\n", cleanStarts, starts);
    return failures == 0 ? 0 : 1;
}
