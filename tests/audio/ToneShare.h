#pragma once

#include <cmath>
#include <numbers>
#include <vector>

namespace velm::test {

/// Power of one frequency in a block of samples (Goertzel), relative to the
/// block's power: near 1 for a pure tone at that frequency, near 0 without it.
inline double toneShare(const std::vector<float>& samples, double frequency, double rate)
{
    const double coefficient = 2.0 * std::cos(2.0 * std::numbers::pi * frequency / rate);
    double previous = 0;
    double beforePrevious = 0;
    double energy = 0;
    for (float sample : samples) {
        const double current = sample + coefficient * previous - beforePrevious;
        beforePrevious = previous;
        previous = current;
        energy += double(sample) * sample;
    }
    const double power =
        previous * previous + beforePrevious * beforePrevious - coefficient * previous * beforePrevious;
    return energy > 0 ? power / (energy * double(samples.size()) / 2.0) : 0.0;
}

} // namespace velm::test
