#pragma once

#include <QtGlobal>

#include <array>
#include <optional>

namespace velm {

/// The calendar film's phases, in the order they come.
enum class CalendarFilmPhase { calendar = 0, zoomed = 1, opened = 2, handedOff = 3, filled = 4 };

/// A phase from its number, none outside 0 to 4.
std::optional<CalendarFilmPhase> calendarFilmPhase(int raw);

/// The film's timed state and the closed-form curves that draw it. Times are
/// seconds of the tour's frame clock; every delay and duration is multiplied
/// by the duration scale. A plain value; any thread.
struct CalendarFilmMotion {
    /// Pins an animation at its end while the clock is stopped.
    static constexpr double kDistantPast = -1.0e12;
    static constexpr double kZoomDuration = 0.45;
    static constexpr double kSwitchDuration = 0.6;
    static constexpr double kPeakBlur = 14;
    /// With reduced motion the film waits this long and cuts to the end.
    static constexpr double kReducedMotionHold = 1.2;

    struct Step {
        double delay; ///< Seconds after the step before, times the scale.
        CalendarFilmPhase phase;
    };
    /// Zoom in, open the popover, switch desktops, rest.
    static constexpr std::array<Step, 4> kScript{{{0.9, CalendarFilmPhase::zoomed},
                                                  {0.75, CalendarFilmPhase::opened},
                                                  {1.0, CalendarFilmPhase::handedOff},
                                                  {0.6, CalendarFilmPhase::filled}}};

    CalendarFilmPhase phase = CalendarFilmPhase::calendar;
    std::optional<double> zoomedAt;
    std::optional<double> switchedAt;
    bool clockRunning = false;
    bool reduceMotion = false;
    double durationScale = 1;

    /// The seconds after the start at which each step of the script enters
    /// its phase.
    static std::array<double, 4> stepTimes(double durationScale);
    /// The whole film: 3.25 s times the scale.
    static double filmDuration(double durationScale);
    /// The state the script has reached `elapsed` seconds after a start at 0.
    static CalendarFilmMotion at(double elapsed, double durationScale, bool reduceMotion);

    /// Enters step `index` of the script at time `now`.
    void enterStep(int index, double now);
    bool isAtLeast(CalendarFilmPhase other) const { return int(phase) >= int(other); }

    /// 0 to 1, an ease-out cubic over 0.45 s from the zoom's start.
    double zoomProgress(double t) const;
    /// 0 to 1, an ease-in-out cubic over 0.6 s from the switch's start.
    double switchProgress(double t) const;
    /// The motion blur of the switch, following the curve's speed: 14 at
    /// its middle, 0 at both ends.
    double switchBlur(double t) const;

private:
    std::optional<double> switchFraction(double t) const;
};

} // namespace velm
