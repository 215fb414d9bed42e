// Echo canceller cost and echo removal on the synthetic meeting of the
// tests: CPU share of one core at 16 kHz and ERLE, printed per echo path.
#include "EchoFixture.h"

#include <chrono>
#include <cstdio>
#include <ctime>

using namespace velmoecho;

namespace {

// CPU time in seconds summed over all threads of the process, so time spent waiting does not
// count. A single reading means little; callers subtract two.
double processSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

} // namespace

int main()
{
    std::printf("backend: %s\n", VELMOECHO_BACKEND_NAME);
    for (const fixture::EchoPath& path : {fixture::EchoPath{0, 150, 0.0}, fixture::EchoPath{10, 150, 0.0},
                                          fixture::EchoPath{60, 200, -3.0}, fixture::EchoPath{120, 300, -6.0}}) {
        const fixture::Scenario scenario = fixture::makeScenario(path);
        // Without speech there is nothing to measure, and an empty capture would make the audio
        // length below a zero divisor.
        if (scenario.render.empty()) {
            std::fprintf(stderr, "espeak-ng and sox are needed to make the speech\n");
            return 1;
        }
        // A new canceller for each path, so that what it adapted to on one path does not flatter
        // the next. The delay hint of 0 keeps the default coverage.
        auto canceller = EchoCanceller::create(fixture::kRate, 0);
        if (!canceller) {
            std::fprintf(stderr, "no echo canceller\n");
            return 1;
        }
        // Read after the scenario and the canceller are made, so only the cleaning is charged.
        const double started = processSeconds();
        const std::vector<float> cleaned = fixture::clean(*canceller, scenario, 160);
        const double cpu = processSeconds() - started;
        // Length of the audio in seconds. CPU seconds over it give the share of one core: 0.3 s
        // spent on 60 s prints 0.50 %.
        const double audio = double(scenario.capture.size()) / fixture::kRate;
        const fixture::Measures measures = fixture::measure(scenario, cleaned);
        std::printf("delay %3d ms tail %3d ms gain %+.0f dB: CPU %.2f %% of one core, ERLE median %.1f dB, "
                    "10th percentile %.1f dB, near-end alone %+.2f dB, double talk %+.1f dB\n",
                    path.delayMs, path.tailMs, path.gainDb, 100.0 * cpu / audio,
                    fixture::percentile(measures.farOnlyErleDb, 0.5), fixture::percentile(measures.farOnlyErleDb, 0.1),
                    measures.nearOnlyChangeDb, measures.doubleTalkRetentionDb);
        // The form scripts/bench reads: BENCH <name> <value> <unit> [budget <op> <value>].
        std::printf("BENCH echo-delay-%d-tail-%d-gain-%+.0f-cpu %.6g %%-core\n", path.delayMs, path.tailMs, path.gainDb, 100.0 * cpu / audio);
        // The path is part of the name, which keeps results apart. The gain brings its own sign
        // after the hyphen: 60 ms, 200 ms and -3 dB give
        // echo-delay-60-tail-200-gain--3-erle-median, and 0 dB gives gain-+0.
        std::printf("BENCH echo-delay-%d-tail-%d-gain-%+.0f-erle-median %.6g dB\n", path.delayMs, path.tailMs, path.gainDb, fixture::percentile(measures.farOnlyErleDb, 0.5));
    }
    return 0;
}
