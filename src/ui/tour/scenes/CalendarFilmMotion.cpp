/*
 * Turns the script's relative delays into phases and start times, and start times into drawing
 * values. enterStep records when a movement began, and the curves compute their value from that
 * and the time asked for, so frames may be skipped or drawn in any order. at replays the script
 * without a timer, through the same enterStep.
 */
#include "ui/tour/scenes/CalendarFilmMotion.h"

#include <algorithm>
#include <cmath>

namespace velm {

std::optional<CalendarFilmPhase> calendarFilmPhase(int raw)
{
    // The upper bound is the last phase's number and has to grow with the enum.
    if (raw < 0 || raw > 4)
        return std::nullopt;
    return CalendarFilmPhase(raw);
}

std::array<double, 4> CalendarFilmMotion::stepTimes(double durationScale)
{
    std::array<double, 4> times{};
    double at = 0;
    for (size_t i = 0; i < kScript.size(); ++i) {
        // The delays add up: at scale 1 the steps fall at 0.9, 1.65, 2.65 and 3.25 s.
        at += kScript[i].delay * durationScale;
        times[i] = at;
    }
    return times;
}

double CalendarFilmMotion::filmDuration(double durationScale)
{
    return stepTimes(durationScale).back();
}

void CalendarFilmMotion::enterStep(int index, double now)
{
    if (index < 0 || index >= int(kScript.size()))
        return;
    phase = kScript[size_t(index)].phase;
    switch (phase) {
    case CalendarFilmPhase::zoomed:
        zoomedAt = now;
        clockRunning = true;
        break;
    case CalendarFilmPhase::opened:
        // A start this far back makes zoomProgress return 1 for any clock time, so the clock can
        // stop even if the last frame came before the curve's end.
        zoomedAt = kDistantPast;
        clockRunning = false;
        break;
    case CalendarFilmPhase::handedOff:
        switchedAt = now;
        clockRunning = true;
        break;
    case CalendarFilmPhase::filled:
        switchedAt = kDistantPast;
        clockRunning = false;
        break;
    case CalendarFilmPhase::calendar: break;
    }
}

CalendarFilmMotion CalendarFilmMotion::at(double elapsed, double durationScale, bool reduceMotion)
{
    CalendarFilmMotion motion;
    motion.durationScale = durationScale;
    motion.reduceMotion = reduceMotion;
    if (reduceMotion) {
        // The start times stay empty here: the zoom reads 0, and switchProgress takes its 1 from
        // the phase.
        if (elapsed >= kReducedMotionHold * durationScale)
            motion.phase = CalendarFilmPhase::filled;
        return motion;
    }
    const std::array<double, 4> times = stepTimes(durationScale);
    for (size_t i = 0; i < times.size(); ++i) {
        // Each step gets its scripted time, not `elapsed`: at 1.0 s the zoom is already 0.1 s old.
        if (elapsed >= times[i])
            motion.enterStep(int(i), times[i]);
    }
    return motion;
}

double CalendarFilmMotion::zoomProgress(double t) const
{
    if (reduceMotion || !zoomedAt)
        return 0;
    const double u = (t - *zoomedAt) / (kZoomDuration * durationScale);
    // Written as a negation so that 0 / 0, from a scale of 0 at the very start, also gives 0.
    if (!(u > 0))
        return 0;
    const double rest = 1 - std::min(u, 1.0);
    return 1 - rest * rest * rest;
}

std::optional<double> CalendarFilmMotion::switchFraction(double t) const
{
    if (!switchedAt)
        return std::nullopt;
    return (t - *switchedAt) / (kSwitchDuration * durationScale);
}

double CalendarFilmMotion::switchProgress(double t) const
{
    const std::optional<double> fraction = switchFraction(t);
    if (!fraction)
        return isAtLeast(CalendarFilmPhase::handedOff) ? 1 : 0;
    if (reduceMotion)
        return 1;
    const double u = *fraction;
    if (u <= 0)
        return 0;
    if (u >= 1)
        return 1;
    // The halves meet at 0.5 and mirror each other: u 0.25 gives 0.0625, u 0.75 gives 0.9375.
    if (u < 0.5)
        return 4 * u * u * u;
    const double rest = 2 - 2 * u;
    return 1 - rest * rest * rest / 2;
}

double CalendarFilmMotion::switchBlur(double t) const
{
    if (reduceMotion || !switchedAt)
        return 0;
    const double u = *switchFraction(t);
    if (!(u > 0 && u < 1))
        return 0;
    // This is the slope of switchProgress, 3 at its steepest, hence the division: u 0.25 gives
    // 0.75 and a blur of 3.5. A change to that curve needs the same change here.
    const double speed = u < 0.5 ? 12 * u * u : 3 * (2 - 2 * u) * (2 - 2 * u);
    return kPeakBlur * speed / 3;
}

} // namespace velm
