/*
 * Compares SpringCurve with formulas worked out independently and with properties a spring must
 * have. The curve runs from 0 towards 1, so the tests treat 1 - value(t) as the remaining
 * displacement of a spring released at distance 1. Closed forms pin value and velocity, while the
 * other tests sample the curve up to or beyond settlingDuration() to check overshoot and settling.
 * Degenerate responses and zero damping cover the ends of the input range.
 */
#include "springs/SpringCurve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace springs;

TEST(SpringCurve, MatchesTheClosedFormInEveryDampingRegime)
{
    const double response = 0.5;
    // The response is the period of the undamped oscillation, so 0.5 s gives about 12.57 radians
    // per second.
    const double w = 2 * std::numbers::pi / response;
    struct Case {
        const char* name;
        double zeta;
        double (*displacement)(double w, double t);
    };
    const Case cases[] = {
        {"under-damped 0.5", 0.5,
         [](double w, double t) {
             const double wd = w * std::sqrt(0.75);
             return std::exp(-0.5 * w * t) * (std::cos(wd * t) + 0.5 * w / wd * std::sin(wd * t));
         }},
        {"critically damped", 1.0, [](double w, double t) { return std::exp(-w * t) * (1 + w * t); }},
        {"over-damped 2", 2.0,
         [](double w, double t) {
             const double r = w * std::sqrt(3.0);
             const double z1 = -2 * w - r, z2 = -2 * w + r;
             // The weights must sum to 1 (start at distance 1) and satisfy (1 - c2) * z1 + c2 * z2
             // = 0 (start at rest), which gives this c2.
             const double c2 = -z1 / (z2 - z1);
             return (1 - c2) * std::exp(z1 * t) + c2 * std::exp(z2 * t);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SpringCurve curve(response, c.zeta);
        EXPECT_DOUBLE_EQ(curve.value(0), 0.0);
        EXPECT_NEAR(curve.velocity(0), 0.0, 1e-12);
        for (double t : {0.01, 0.05, 0.1, 0.2, 0.35, 0.7}) {
            EXPECT_NEAR(curve.value(t), 1 - c.displacement(w, t), 1e-12) << t;
            // The velocity is the derivative of the value.
            const double numeric = (curve.value(t + 1e-6) - curve.value(t - 1e-6)) / 2e-6;
            // Looser than the value check because a central difference carries its own truncation
            // and rounding error.
            EXPECT_NEAR(curve.velocity(t), numeric, 1e-5) << t;
        }
    }
}

TEST(SpringCurve, OnlyUnderDampedSpringsOvershoot)
{
    auto peak = [](const SpringCurve& curve) {
        double highest = 0;
        for (double t = 0; t < curve.settlingDuration(); t += 0.001)
            highest = std::max(highest, curve.value(t));
        return highest;
    };
    // Theory puts the first peak at 1 + exp(-pi * 0.5 / sqrt(0.75)), about 1.163, so 1.1 leaves
    // room for sampling.
    EXPECT_GT(peak(SpringCurve(0.3, 0.5)), 1.1);
    EXPECT_LE(peak(SpringCurve(0.3, 1.0)), 1.0);
    EXPECT_LE(peak(SpringCurve(0.3, 1.8)), 1.0);
}

TEST(SpringCurve, SettledMeansItStaysWithinTheSettleDistance)
{
    for (double zeta : {0.3, 0.82, 1.0, 1.5}) {
        SCOPED_TRACE(zeta);
        const SpringCurve curve(0.3, zeta, 2.0);
        const double settle = curve.settlingDuration();
        EXPECT_GT(settle, 0.1);
        EXPECT_LT(settle, 3.0);
        // Just before settling it was still further out in energy terms...
        const double before = settle - 0.002;
        const double w = curve.angularFrequency();
        const double x = 1 - curve.value(before), v = curve.velocity(before);
        // Damping never lets this energy grow, and energy at or below w² * d² implies |x| <= d.
        // Checking x alone could mistake a quick pass through the target for settling.
        EXPECT_GT(w * w * x * x + v * v, w * w * SpringCurve::kSettleDistance * SpringCurve::kSettleDistance);
        // ...and from then on it never leaves.
        for (double t = settle; t < settle + 3; t += 0.0005)
            ASSERT_LE(std::abs(1 - curve.value(t)), SpringCurve::kSettleDistance) << t;
    }
}

TEST(SpringCurve, FasterResponseSettlesSooner)
{
    EXPECT_LT(SpringCurve(0.2, 0.82).settlingDuration(), SpringCurve(0.4, 0.82).settlingDuration());
}

TEST(SpringCurve, InitialVelocityCarriesTheValueForward)
{
    const SpringCurve still(0.4, 1.0), pushed(0.4, 1.0, 5.0);
    EXPECT_DOUBLE_EQ(pushed.velocity(0), 5.0);
    EXPECT_GT(pushed.value(0.02), still.value(0.02));
}

TEST(SpringCurve, NoResponseMeansNoMotion)
{
    // NAN fails every ordered comparison, so it exercises a different path from zero and negative
    // values.
    for (double response : {0.0, -1.0, double(NAN)}) {
        const SpringCurve curve(response, 0.8);
        EXPECT_EQ(curve.value(0), 1.0);
        EXPECT_EQ(curve.settlingDuration(), 0.0);
    }
}

TEST(SpringCurve, UndampedSpringIsCappedInTime)
{
    // Without damping the amplitude never decays, so only the cap can end the search.
    EXPECT_EQ(SpringCurve(0.3, 0.0).settlingDuration(), SpringCurve::kMaxSettleSeconds);
}
