#pragma once

#include "velmoecho/EchoCanceller.h"

#include <cstddef>
#include <string>
#include <vector>

namespace velmoecho::fixture {

constexpr int kRate = 16000;

/// Speech from espeak-ng, resampled to 16 kHz mono float by sox, scaled to
/// the given peak. Empty when either program is missing or fails.
std::vector<float> synthesiseSpeech(const std::string& voice, const std::string& text, float peak);

/// A loudspeaker-to-microphone path: a direct sound after delayMs, then an
/// exponentially decaying diffuse tail of tailMs (60 dB down at its end),
/// the whole scaled to gainDb of energy.
struct EchoPath {
    int delayMs = 0;
    int tailMs = 150;
    double gainDb = 0.0;
};

std::vector<float> impulseResponse(const EchoPath& path);

/// A meeting stretch: far-end speech alone, near-end speech alone, then both
/// talking at once, as the render signal and the microphone capture (echo,
/// near-end speech and -60 dBFS noise).
struct Scenario {
    std::vector<float> render;
    std::vector<float> capture;
    std::vector<float> nearEnd;
    std::size_t farOnlyEnd = 0; ///< far-end only before this sample
    /// The far end's first sentence, the call's first words: from its first
    /// sound to its first pause of 200 ms or more.
    std::size_t firstSentenceBegin = 0;
    std::size_t firstSentenceEnd = 0;
    std::size_t nearOnlyBegin = 0; ///< near-end only in [begin, end)
    std::size_t nearOnlyEnd = 0;
    std::size_t doubleTalkBegin = 0; ///< both talking in [begin, end)
    std::size_t doubleTalkEnd = 0;
};

/// Empty render when speech could not be synthesised.
Scenario makeScenario(const EchoPath& path);

/// The cleaned capture of a whole scenario, fed in chunks of chunkSize and
/// realigned by dropping the canceller's latency.
std::vector<float> clean(EchoCanceller& canceller, const Scenario& scenario, std::size_t chunkSize);

struct Measures {
    std::vector<double> farOnlyErleDb; ///< one per 1-second window after the first 3 s
    double nearOnlyChangeDb = 0.0;     ///< output level minus input level
    double doubleTalkRetentionDb = 0.0;
};

Measures measure(const Scenario& scenario, const std::vector<float>& cleaned);

double percentile(std::vector<double> values, double fraction);

} // namespace velmoecho::fixture
