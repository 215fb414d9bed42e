#pragma once

namespace velm {

/// The playback pill's motion as values of time: the press-like pulse when
/// the notes complete, the slight lift while the playhead is dragged, and
/// its entrance (after a short wait, a spring) and exit (a quick ease).
/// Pure: the owner passes the clock's time and draws the look it returns.
class MeetingPillMotion {
public:
    struct Look {
        double scale = 1;         ///< About the pill's centre.
        double entranceScale = 1; ///< About its bottom edge.
        double offsetY = 0;       ///< Points downwards.
        double opacity = 1;
        double blur = 0; ///< Points.
    };

    /// The pill appears or goes; with reduced motion at once.
    void setShown(bool shown, double now, bool reduceMotion);
    /// A new completion pulse (runs with reduced motion too: it is feedback).
    void pulse(double now);
    /// Lifted while the playhead is dragged, not with reduced motion.
    void setScrubbing(bool scrubbing, double now, bool reduceMotion);

    Look lookAt(double now) const;
    bool isAnimating(double now) const;
    /// Shown, or still on its way out.
    bool isPresent(double now) const;

    /// The pulse's scale `elapsed` seconds after it began: down to 0.94 in
    /// 0.1 s, then a spring back to 1 over 0.55 s.
    static double pulseScale(double elapsed);

    static constexpr double kEntranceDelay = 0.3;
    static constexpr double kExitSeconds = 0.18;
    static constexpr double kScrubScale = 1.04;

private:
    double scrubScale(double now) const;

    bool m_shown = false;
    double m_shownAt = -1;  ///< When the entrance began; -1: no entrance.
    double m_hiddenAt = -1; ///< When the exit began; -1: no exit.
    double m_pulseAt = -1;
    bool m_scrubbing = false;
    double m_scrubFrom = 1;
    double m_scrubTo = 1;
    double m_scrubAt = -1;
};

} // namespace velm
