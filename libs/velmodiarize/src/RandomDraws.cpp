/*
 * Turns raw generator words into normal, integer and unit-range draws. How many words a call
 * takes, and in which order, decides every result for a seed, so both must stay fixed.
 */
#include "RandomDraws.h"

#include <bit>
#include <cmath>

namespace diarize {

namespace {

constexpr double kTwo32 = 4294967296.0;
constexpr double kTwoMinus64 = 1.0 / (kTwo32 * kTwo32);

} // namespace

double NormalSource::unit()
{
    const double a = m_generator();
    const double b = m_generator();
    return (a + b * kTwo32) * kTwoMinus64;
}

double NormalSource::next()
{
    if (m_hasSpare) {
        m_hasSpare = false;
        return m_spare;
    }
    double u, v, s;
    // Redraws until the point lies in the unit circle; s = 0 is refused because of the logarithm
    // and division below.
    do {
        u = 2.0 * unit() - 1.0;
        v = 2.0 * unit() - 1.0;
        s = u * u + v * v;
    } while (!(s > 0.0 && s <= 1.0));
    const double f = std::sqrt(-2.0 * std::log(s) / s);
    m_spare = v * f;
    m_hasSpare = true;
    return u * f;
}

uint32_t uniformIndex(std::mt19937& generator, uint32_t n)
{
    if (n <= 1)
        return 0;
    // For n = 5 the mask is 7, and 5 to 7 are drawn again. A full 32-bit width is handled apart
    // because shifting by 32 is undefined.
    const int bits = std::bit_width(n - 1);
    const uint32_t mask = bits >= 32 ? 0xFFFFFFFFu : ((1u << bits) - 1u);
    for (;;) {
        const uint32_t value = static_cast<uint32_t>(generator()) & mask;
        if (value < n)
            return value;
    }
}

double canonical(std::mt19937& generator)
{
    const double a = generator();
    const double b = generator();
    return (b * kTwo32 + a) * kTwoMinus64;
}

} // namespace diarize
