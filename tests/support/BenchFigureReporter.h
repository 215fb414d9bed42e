#pragma once

// Google Benchmark's console output, followed by one BENCH line (see
// BenchFigure.h) per benchmark run and per counter, so scripts/bench reads
// these programs like the others. Pass it to RunSpecifiedBenchmarks().

#include "BenchFigure.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace velm::bench {

// Google Benchmark 1.8 replaced a run's `error_occurred` with `skipped`.
template <typename Run>
auto runHasNoFigure(const Run& run, int) -> decltype(bool(run.skipped))
{
    return bool(run.skipped);
}
template <typename Run>
bool runHasNoFigure(const Run& run, long)
{
    return run.error_occurred;
}

class BenchFigureReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        benchmark::ConsoleReporter::ReportRuns(runs);
        std::fflush(stdout);
        for (const Run& run : runs) {
            if (runHasNoFigure(run, 0))
                continue;
            const std::string name = run.benchmark_name();
            benchFigure(name.c_str(), run.GetAdjustedRealTime(), benchmark::GetTimeUnitString(run.time_unit));
            for (const auto& [key, counter] : run.counters) {
                const bool milliseconds = key.size() > 2 && key.compare(key.size() - 2, 2, "Ms") == 0;
                benchFigure((name + "/" + key).c_str(), counter.value, milliseconds ? "ms" : "-");
            }
        }
    }
};

} // namespace velm::bench
