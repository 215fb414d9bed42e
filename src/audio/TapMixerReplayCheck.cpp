/*
 * Makes the test tone and decides from a recording whether that tone came through. toneFrequency
 * picks a pitch, toneSample produces the tone frame by frame, and analyse looks for the same
 * frequency in windows of an eighth of a second. The tone starts at 0.75 s, so the first five
 * windows, 0.625 s, serve as the reference without it. Nothing is kept between calls; the caller
 * must pass the same frequency to both.
 */
#include "TapMixerReplayCheck.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace velm {

double TapMixerReplayCheck::toneFrequency(double outputRate, double tapRate)
{
    // Staying under half of either rate avoids aliasing: 48000 and 44100 give 19845 Hz, while
    // 96000 twice is capped at 20000.
    return std::min(std::min(outputRate, tapRate) * 0.45, 20000.0);
}

float TapMixerReplayCheck::toneSample(std::int64_t n, double outputRate, double frequency)
{
    const double frame = double(n);
    const double start = 0.75 * outputRate;
    const double end = 1.5 * outputRate;
    if (frame < start || frame > end)
        return 0;
    const double ramp = 0.01 * outputRate;
    const double gain = std::min({(frame - start) / ramp, 1.0, (end - frame) / ramp});
    return float(std::sin(2 * std::numbers::pi * frequency * frame / outputRate) * gain * kToneLevel);
}

TapMixerReplayCheck::Verdict TapMixerReplayCheck::analyse(std::span<const float> samples, double tapRate,
                                                          double frequency)
{
    const auto window = std::size_t(0.125 * tapRate);
    if (window == 0)
        return std::nullopt;
    // Goertzel's recurrence measures this one frequency without a full transform. The weight below
    // is a Hann window with mean 1, so the result reads directly as the sine's amplitude.
    const double coefficient = 2 * std::cos(2 * std::numbers::pi * frequency / tapRate);
    std::vector<float> magnitudes;
    for (std::size_t start = 0; start + window <= samples.size(); start += window) {
        double previous = 0, beforePrevious = 0;
        for (std::size_t j = 0; j < window; ++j) {
            const double weight = 1 - std::cos(2 * std::numbers::pi * double(j) / double(window));
            const double current = coefficient * previous - beforePrevious + weight * samples[start + j];
            beforePrevious = previous;
            previous = current;
        }
        const double power =
            previous * previous + beforePrevious * beforePrevious - coefficient * previous * beforePrevious;
        magnitudes.push_back(float(2 * std::sqrt(std::max(power, 0.0)) / double(window)));
    }
    if (magnitudes.size() < 9)
        return std::nullopt;
    const float baseline = *std::max_element(magnitudes.begin(), magnitudes.begin() + 5);
    float sustained = 0;
    // The weaker of two neighbouring windows counts, so a click that fills just one window does
    // not pass for the tone.
    for (std::size_t i = 5; i + 1 < magnitudes.size(); ++i)
        sustained = std::max(sustained, std::min(magnitudes[i], magnitudes[i + 1]));
    if (sustained > 3 * baseline && sustained > 1.8e-5f)
        return true;
    const std::size_t before = std::min(samples.size(), 5 * window);
    const bool soundBeforeTone = std::any_of(samples.begin(), samples.begin() + std::ptrdiff_t(before),
                                             [](float x) { return std::fabs(x) > 1e-4f; });
    // A denial needs proof that the tone could have been noticed: sound before it, and a reference
    // low enough that a tenth of kToneLevel would stand out.
    if (3 * baseline < 1.8e-4f && soundBeforeTone)
        return false;
    return std::nullopt;
}

} // namespace velm
