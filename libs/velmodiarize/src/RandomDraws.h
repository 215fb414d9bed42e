// Random draws of the clustering built on MT19937 words alone, so a run gives
// the same result with every standard library (the standard distributions
// differ between implementations; the generator's output does not).
#pragma once

#include <cstdint>
#include <random>

namespace diarize {

/// Standard normal deviates by the polar method, one spare kept for the next
/// draw.
class NormalSource {
public:
    explicit NormalSource(uint32_t seed) : m_generator(seed) {}
    double next();

private:
    double unit(); // (a + b 2^32) / 2^64 from two words, a first
    std::mt19937 m_generator;
    double m_spare = 0.0;
    bool m_hasSpare = false;
};

/// 0 .. n - 1 by masking words to the bits n needs and rejecting values >= n.
uint32_t uniformIndex(std::mt19937& generator, uint32_t n);

/// (b 2^32 + a) 2^-64 from two words, a first: a real in [0, 1].
double canonical(std::mt19937& generator);

} // namespace diarize
