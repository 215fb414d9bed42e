#pragma once

#include <functional>

namespace velm {

class DelayScheduler;

/// The clock and delays a meeting window's model runs on: the reveal and
/// playback ticks, the completion steps and the save debounce. Tests pass a
/// manual scheduler and its time, so every timing runs in fake time.
struct MeetingTiming {
    DelayScheduler& scheduler;
    /// Monotonic seconds; only differences are used.
    std::function<double()> now;

    /// Qt timers and the steady clock.
    static MeetingTiming system();
};

} // namespace velm
