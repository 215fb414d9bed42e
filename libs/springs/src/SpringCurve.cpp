/*
 * Evaluates a spring's move from 0 to 1 in closed form at any time, without stepping. The
 * constructor turns the response into an angular frequency and then searches for the settling
 * time. value and velocity both go through displacement, which works with the distance left to the
 * target, so each flips the sign of what it gets back.
 */
#include "springs/SpringCurve.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace springs {

namespace {
// Close enough to 1 that the under- and over-damped forms lose precision.
constexpr double kCriticalBand = 1e-6;
} // namespace

SpringCurve::SpringCurve(double response, double dampingFraction, double initialVelocity)
{
    // The negated test also catches NaN. m_omega stays 0 and m_x0 becomes 0, so value gives 1 and
    // the settling time stays 0.
    if (!(response > 0) || !std::isfinite(response)) {
        m_x0 = 0;
        return;
    }
    m_omega = 2 * std::numbers::pi / response;
    m_zeta = std::isfinite(dampingFraction) ? std::max(0.0, dampingFraction) : 1.0;
    // The displacement runs from 1 to 0 while the progress runs from 0 to 1.
    m_v0 = std::isfinite(initialVelocity) ? -initialVelocity : 0.0;
    // Must come last, as the search evaluates the curve with the members set above.
    m_settlingDuration = findSettlingDuration();
}

void SpringCurve::displacement(double t, double& x, double& dx) const
{
    const double w = m_omega;
    if (w == 0) {
        x = m_x0;
        dx = 0;
        return;
    }
    // Near 1 both wd and z2 - z1 approach zero, and the other branches divide by them.
    if (std::abs(m_zeta - 1) < kCriticalBand) {
        const double e = std::exp(-w * t);
        const double b = m_v0 + w * m_x0;
        x = e * (m_x0 + b * t);
        dx = e * (b - w * (m_x0 + b * t));
    } else if (m_zeta < 1) {
        const double decay = m_zeta * w;
        const double wd = w * std::sqrt(1 - m_zeta * m_zeta);
        const double e = std::exp(-decay * t);
        const double a = m_x0;
        // Chosen so that dx equals m_v0 at t = 0.
        const double b = (m_v0 + decay * m_x0) / wd;
        const double c = std::cos(wd * t);
        const double s = std::sin(wd * t);
        x = e * (a * c + b * s);
        dx = e * ((b * wd - decay * a) * c - (a * wd + decay * b) * s);
    } else {
        const double root = w * std::sqrt(m_zeta * m_zeta - 1);
        // Both rates are negative. z2 is closer to zero, so its term fades last.
        const double z1 = -m_zeta * w - root;
        const double z2 = -m_zeta * w + root;
        const double c2 = (m_v0 - z1 * m_x0) / (z2 - z1);
        const double c1 = m_x0 - c2;
        const double e1 = std::exp(z1 * t);
        const double e2 = std::exp(z2 * t);
        x = c1 * e1 + c2 * e2;
        dx = c1 * z1 * e1 + c2 * z2 * e2;
    }
}

double SpringCurve::value(double seconds) const
{
    // Before the start this is 0 for a moving curve and 1 for one without motion.
    if (seconds <= 0)
        return 1 - m_x0;
    double x = 0;
    double dx = 0;
    displacement(seconds, x, dx);
    return 1 - x;
}

double SpringCurve::velocity(double seconds) const
{
    double x = 0;
    double dx = 0;
    displacement(std::max(0.0, seconds), x, dx);
    return -dx;
}

double SpringCurve::findSettlingDuration() const
{
    // A damped spring never gains energy, so once w²x² + x'² is below
    // w²·d² the displacement stays within d for good.
    const double limit = m_omega * m_omega * kSettleDistance * kSettleDistance;
    constexpr double step = 0.001;
    // The answer lies on a 1 ms grid. With a damping fraction of 0 the energy does not decay, so
    // the search runs out and returns the maximum.
    for (double t = 0; t < kMaxSettleSeconds; t += step) {
        double x = 0;
        double dx = 0;
        displacement(t, x, dx);
        if (m_omega * m_omega * x * x + dx * dx <= limit)
            return t;
    }
    return kMaxSettleSeconds;
}

} // namespace springs
