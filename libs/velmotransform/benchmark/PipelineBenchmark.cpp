// Times the whole formatter pipeline on a dictation of about a thousand words
// and prints the time per run.
#include "DictationTranscript.h"

#include <velmotransform/Velmotransform.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace velmotransform;

int main(int argc, char** argv)
{
    // Text that is not a number reads as 0 and is raised to 1. At least one timed run is needed
    // for the mean, median and best time below.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
    std::vector<TransformStep> steps;
    // Every formatter takes part in catalogue order, including both spelling variants. The numbers
    // step runs with digits off.
    for (Transformer transformer : allTransformers()) {
        steps.push_back(step(transformer));
    }
    Velmotransform& registry = Velmotransform::shared();
    const std::string input = dictationTranscript();
    size_t words = 0;
    for (size_t i = 0; i < input.size(); ++i) {
        // Counts word starts: a character that is no blank, at the beginning or directly after a
        // blank or newline.
        words += (input[i] != ' ' && input[i] != '\n') && (i == 0 || input[i - 1] == ' ' || input[i - 1] == '\n');
    }

    using Clock = std::chrono::steady_clock;
    // The registry already exists at this point, so the first run's time does not include creating
    // it.
    const auto coldStart = Clock::now();
    const std::string warm = registry.run(input, steps, std::string("en")); // builds tables and patterns
    const double coldMs = std::chrono::duration<double, std::milli>(Clock::now() - coldStart).count();

    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        const std::string out = registry.run(input, steps, std::string("en"));
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        // The first run's text is the reference. The comparison comes after the time is taken and
        // does not count towards it.
        if (out != warm) {
            std::fprintf(stderr, "run %d gave a different text\n", i);
            return 1;
        }
    }
    // Sorting puts the best time in front and the median at size / 2. With 50 runs that is index
    // 25, the upper of the two middle values.
    std::sort(times.begin(), times.end());
    double total = 0;
    for (double t : times) {
        total += t;
    }
    std::printf("full pipeline (%zu steps), %zu words, %zu bytes: first run %.1f ms; per run mean %.2f ms, "
                "median %.2f ms, best %.2f ms over %d runs\n",
                steps.size(), words, input.size(), coldMs, total / runs, times[times.size() / 2], times.front(), runs);
    // The form scripts/bench reads: BENCH <name> <value> <unit> [budget <op> <value>].
    std::printf("BENCH pipeline-1000-words-median %.6g ms budget <= 10\n", times[times.size() / 2]);
    std::printf("  target: 10 ms per run of a thousand words on an idle core\n");

    // Where the time goes: each step on the text as the steps before it left it.
    std::string text = input;
    for (const TransformStep& one : steps) {
        const std::vector<TransformStep> single = {one};
        const auto start = Clock::now();
        std::string out;
        for (int i = 0; i < 10; ++i) {
            out = registry.run(text, single, std::string("en"));
        }
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count() / 10;
        std::printf("  %-22s %6.2f ms\n", std::string(rawValue(one.transformer)).c_str(), ms);
        // The next step gets this output, so each formatter is timed on the text it would see in
        // the full pipeline.
        text = out;
    }
    return 0;
}
