#pragma once

namespace springs {

/// A spring described by its response (seconds per undamped oscillation) and
/// damping fraction (1 = critically damped), as view animations name it,
/// evaluated in closed form for a move from 0 to 1.
///
/// Under-damped (< 1), critically damped (= 1) and over-damped (> 1) springs
/// each use their exact solution. The curve is settled once its energy says
/// it can never again be further than kSettleDistance from 1.
class SpringCurve {
public:
    /// `initialVelocity` is in progress units per second (1 = the whole
    /// distance per second). A response of 0 or below (or not a number)
    /// means no motion: the curve is at 1 from the start.
    SpringCurve(double response, double dampingFraction, double initialVelocity = 0);

    /// Progress at `seconds` after the start: 0 at the start, 1 at rest.
    double value(double seconds) const;
    /// Progress units per second at `seconds`.
    double velocity(double seconds) const;
    /// Seconds until the spring is settled (see class comment); 0 when it
    /// does not move. At most kMaxSettleSeconds.
    double settlingDuration() const { return m_settlingDuration; }

    double angularFrequency() const { return m_omega; }
    double dampingFraction() const { return m_zeta; }

    static constexpr double kSettleDistance = 0.001;
    static constexpr double kMaxSettleSeconds = 30.0;

private:
    /// Displacement from the target (1 at the start) and its time derivative.
    void displacement(double seconds, double& x, double& dx) const;
    double findSettlingDuration() const;

    double m_omega = 0;
    double m_zeta = 1;
    double m_x0 = 1;
    double m_v0 = 0;
    double m_settlingDuration = 0;
};

} // namespace springs
