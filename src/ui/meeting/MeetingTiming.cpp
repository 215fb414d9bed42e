/*
 * Pairs the Qt timer scheduler with the steady clock read as fractional seconds, so wall clock
 * changes do not disturb measured intervals.
 */
#include "ui/meeting/MeetingTiming.h"

#include "ui/kit/DelayScheduler.h"

#include <chrono>

namespace velm {

MeetingTiming MeetingTiming::system()
{
    return {DelayScheduler::qtTimers(), [] {
                using namespace std::chrono;
                return duration<double>(steady_clock::now().time_since_epoch()).count();
            }};
}

} // namespace velm
