#pragma once

#include <functional>

namespace velm {

/// Seconds on a monotonic clock, shared by the motion code (transition
/// start times, freshness of prepared transitions). Main thread only.
double motionClockNow();

/// Replaces the clock (tests); an empty function restores the real one.
void setMotionClockForTesting(std::function<double()> clock);

} // namespace velm
