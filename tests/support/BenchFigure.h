#pragma once

// One machine-readable line per figure, printed beside a benchmark's own
// human output, so that scripts/bench reads every program the same way:
//
//   BENCH <figure name> <value> <unit> [budget <op> <value>]
//
// The name and the unit are single words (spaces become dashes); the budget,
// when the program has one, says which side of it the figure must stay on.
// Header-only, so benchmarks that link nothing of the test support can use it.

#include <cmath>
#include <cstdio>
#include <string>

namespace velm::bench {

inline std::string benchWord(const char* text)
{
    std::string word = text && *text ? text : "-";
    for (char& c : word) {
        if (c == ' ' || c == '\t' || c == '\n')
            c = '-';
    }
    return word;
}

inline void printBenchLine(const char* name, double value, const char* unit, const char* op, double budget)
{
    const std::string figureName = benchWord(name);
    const std::string unitWord = benchWord(unit);
    if (!std::isfinite(value)) {
        std::printf("BENCH %s nan %s", figureName.c_str(), unitWord.c_str());
    } else {
        std::printf("BENCH %s %.6g %s", figureName.c_str(), value, unitWord.c_str());
    }
    if (op)
        std::printf(" budget %s %.6g", op, budget);
    std::printf("\n");
    // Flushed at once: a benchmark that dies later keeps the figures it had.
    std::fflush(stdout);
}

// A figure with no budget.
inline void benchFigure(const char* name, double value, const char* unit)
{
    printBenchLine(name, value, unit, nullptr, 0);
}

// A figure that must stay at or under its budget (times, memory, CPU).
inline void benchAtMost(const char* name, double value, const char* unit, double budget)
{
    printBenchLine(name, value, unit, "<=", budget);
}

// A figure that must stay under its budget.
inline void benchBelow(const char* name, double value, const char* unit, double budget)
{
    printBenchLine(name, value, unit, "<", budget);
}

// A figure that must reach its budget (rates, frames per second).
inline void benchAtLeast(const char* name, double value, const char* unit, double budget)
{
    printBenchLine(name, value, unit, ">=", budget);
}

} // namespace velm::bench
