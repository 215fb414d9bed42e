#pragma once

#include <cmath>

namespace velm {

/// A sample brought to the nearest step of 16-bit audio (k / 32768), a value
/// halfway between two steps going to the upper one; full scale clamps to
/// -1 and 32767 / 32768. The recorded audio and what engines decoded must
/// compare equal after this. Not-a-number becomes 0.
inline float sixteenBitStep(float sample)
{
    const double scaled = double(sample) * 32768.0;
    if (std::isnan(scaled))
        return 0.0f;
    if (scaled <= -32768.0)
        return -1.0f;
    if (scaled >= 32767.0)
        return float(32767.0 / 32768.0);
    return float(std::floor(scaled + 0.5) / 32768.0);
}

} // namespace velm
