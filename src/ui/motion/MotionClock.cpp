/*
 * Reads seconds from a timer that starts at the first real reading, or from a replacement function
 * while one is set.
 */
#include "ui/motion/MotionClock.h"

#include <QElapsedTimer>

namespace velm {

namespace {

std::function<double()>& overrideClock()
{
    static std::function<double()> clock;
    return clock;
}

} // namespace

double motionClockNow()
{
    // An empty function tests false, so clearing the override falls through to the timer.
    if (const auto& clock = overrideClock())
        return clock();
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return double(timer.nsecsElapsed()) / 1e9;
}

void setMotionClockForTesting(std::function<double()> clock)
{
    overrideClock() = std::move(clock);
}

} // namespace velm
