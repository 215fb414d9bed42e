#pragma once

#include <chrono>
#include <cmath>
#include <limits>

namespace velm {

/// The clock capture times are told on: the steady clock, in seconds. A
/// source stamps each block with the time its first sample was captured (for
/// what the computer plays: when it left the loudspeaker); a source that
/// cannot tell stamps kUnknown.
struct SoundCaptureClock {
    static constexpr double kUnknown = std::numeric_limits<double>::quiet_NaN();

    static double now()
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }
    static bool isKnown(double at) { return std::isfinite(at); }
};

} // namespace velm
