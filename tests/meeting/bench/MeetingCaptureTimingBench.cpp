// The echo cancellation of the scripted call, per loudspeaker delay: ERLE
// (median over the seconds with remote speech), the time from the first
// remote speech until ERLE stays at 25 dB or more, the offset between the
// two streams, and the pipeline's CPU per second of audio. Run by hand:
// build/tests/meeting/velm_meeting_capture_timing_bench
#include "ScriptedMeetingCall.h"
#include "velmoecho/EchoCanceller.h"

#include "../../support/BenchFigure.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>

using namespace velm;
using namespace velm::test;

namespace {

double cpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    constexpr std::size_t kStep = 1600; // ERLE over 100 ms windows
    {
        // A meeting's canceller starts settled: its one-off cost at the start.
        const double before = cpuSeconds();
        const auto canceller = velmoecho::EchoCanceller::create(16000, MeetingCapturePipeline::kEchoStreamDelayMs);
        const double startMs = (cpuSeconds() - before) * 1000.0;
        std::printf("echo canceller start: %.1f ms CPU\n", startMs);
        bench::benchFigure("meeting-echo-canceller-start-cpu", startMs, "ms");
    }
    std::printf("%8s %12s %14s %14s %16s %16s %16s\n", "delay", "ERLE median", "ERLE last 3 s", "converged",
                "system lag", "aligner offset", "CPU per audio s");
    for (const int delayMs : {10, 30, 80, 150}) {
        const velmoecho::fixture::Scenario scenario = velmoecho::fixture::makeScenario({delayMs, 150, 0.0});
        if (scenario.render.empty()) {
            std::fprintf(stderr, "espeak-ng and sox are needed to make the speech\n");
            return 1;
        }
        TimedCall call;
        call.microphone = microphoneOfCall(scenario, delayMs);
        call.system = scenario.render;
        const double cpuBefore = cpuSeconds();
        const TimedCall::Result result = call.run();
        const double cpu = cpuSeconds() - cpuBefore;
        const double audioSeconds = double(call.microphone.size()) / 16000;

        // The cleaned microphone stands where it was captured, the canceller's latency taken out.
        std::vector<float> cleaned(result.microphone.begin(), result.microphone.end());
        cleaned.resize(call.microphone.size(), 0.0f);
        std::size_t firstSpeech = 0;
        for (std::size_t i = 0; i < scenario.farOnlyEnd; ++i)
            if (std::fabs(scenario.render[i]) > 0.01f) {
                firstSpeech = i;
                break;
            }
        std::vector<double> erle;
        std::optional<double> lastBelow; // end of the last speaking window below 25 dB
        std::vector<double> lastSeconds;
        for (std::size_t begin = firstSpeech; begin + kStep <= scenario.farOnlyEnd; begin += kStep) {
            const double echo = power(call.microphone, begin, begin + kStep, &scenario.nearEnd);
            if (10 * std::log10(echo) < -45)
                continue; // the remote voice pauses
            const double value = 10 * std::log10(echo / power(cleaned, begin, begin + kStep, &scenario.nearEnd));
            erle.push_back(value);
            if (value < 25)
                lastBelow = double(begin + kStep - firstSpeech) / 16000;
            if (begin + 3 * 16000 >= scenario.farOnlyEnd)
                lastSeconds.push_back(value);
        }
        const double median = erle.empty() ? 0 : velmoecho::fixture::percentile(erle, 0.5);
        const double tail = lastSeconds.empty() ? 0 : velmoecho::fixture::percentile(lastSeconds, 0.5);
        const double offsetMs = double(lagAround(result.system, scenario.render, 32000, 400)) / 16.0;
        char converged[32];
        if (!lastBelow)
            std::snprintf(converged, sizeof converged, "at once");
        else if (*lastBelow * 16000 + double(firstSpeech) >= double(scenario.farOnlyEnd) - kStep)
            std::snprintf(converged, sizeof converged, "never");
        else
            std::snprintf(converged, sizeof converged, "%.1f s", *lastBelow);
        const double alignerMs = result.snapshot.systemOffset - result.snapshot.microphoneOffset;
        std::printf("%5d ms %9.1f dB %11.1f dB %14s %13.1f ms %13.1f ms %13.2f ms\n", delayMs, median, tail, converged,
                    offsetMs, alignerMs, cpu / audioSeconds * 1000.0);
        const std::string figure = "meeting-echo-" + std::to_string(delayMs) + "ms-";
        bench::benchAtLeast((figure + "erle-median").c_str(), median, "dB", 25);
        // Never converged counts as the whole far-end stretch.
        const double convergedSeconds =
            !lastBelow ? 0.0 : (std::string(converged) == "never" ? double(scenario.farOnlyEnd) / 16000 : *lastBelow);
        bench::benchAtMost((figure + "convergence").c_str(), convergedSeconds, "s", 3);
        bench::benchAtMost((figure + "stream-offset").c_str(), std::fabs(offsetMs), "ms", 5);
        bench::benchFigure((figure + "cpu-per-audio-second").c_str(), cpu / audioSeconds * 1000.0, "ms");
    }
    return 0;
}
