/*
 * Checks SpringMotionPhysics, which advances a position and velocity by a fixed time step using
 * four coefficients. The coefficients are compared with tabled numbers, and repeated steps with
 * the exact solution from exactMotion, which works on one axis and is therefore called once for x
 * and once for y. The remaining tests cover the resting rules shared by nextState and trajectory:
 * no movement at the destination, a bounded length, and an end just before the first state that
 * counts as resting.
 */
#include "springs/SpringMotionPhysics.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace springs;

namespace {

/// Exact position and velocity of x'' + 2zw x' + w² x = 0 after `t` seconds,
/// worked in double precision, for checking the step coefficients.
struct Exact {
    double x;
    double v;
};

Exact exactMotion(double w, double z, double x0, double v0, double t)
{
    // Each regime needs its own formula: at z = 1 both wd and r would be zero and the divisions
    // below would fail.
    if (z < 1) {
        const double wd = w * std::sqrt(1 - z * z);
        const double e = std::exp(-z * w * t);
        // Chosen so that the derivative at t = 0, which is b * wd - z * w * x0, equals v0.
        const double b = (v0 + z * w * x0) / wd;
        const double x = e * (x0 * std::cos(wd * t) + b * std::sin(wd * t));
        // Product rule applied to x, with the cosine and sine terms collected.
        const double v = e * ((b * wd - z * w * x0) * std::cos(wd * t) - (x0 * wd + z * w * b) * std::sin(wd * t));
        return {x, v};
    }
    // Exact comparison works here because the caller's 1.0f converts to double without rounding.
    if (z == 1) {
        const double e = std::exp(-w * t);
        const double b = v0 + w * x0;
        return {e * (x0 + b * t), e * (b - w * (x0 + b * t))};
    }
    const double r = w * std::sqrt(z * z - 1);
    const double z1 = -z * w - r, z2 = -z * w + r;
    // Solves c1 + c2 = x0 together with c1 * z1 + c2 * z2 = v0, so both starting conditions hold.
    const double c2 = (v0 - z1 * x0) / (z2 - z1), c1 = x0 - c2;
    return {c1 * std::exp(z1 * t) + c2 * std::exp(z2 * t), c1 * z1 * std::exp(z1 * t) + c2 * z2 * std::exp(z2 * t)};
}

} // namespace

TEST(SpringMotionPhysics, CoefficientsOfTheSpringsInUse)
{
    struct Case {
        float w, z, h;
        double posPos, posVel, velPos, velVel;
    };
    // Expected columns follow the step equations: posPos and posVel weigh the old displacement and
    // velocity in the new position, velPos and velVel in the new velocity.
    const Case cases[] = {
        {7.5f, 0.5f, 0.008f, 0.998236, 0.00776007, -0.436504, 0.940035},
        {40.0f, 0.75f, 0.008f, 0.956457, 0.00624614, -9.99382, 0.581689},
        {13.0f, 0.75f, 0.008f, 0.994867, 0.00739388, -1.24957, 0.850686},
        {7.5f, 0.5f, 0.001f, 0.999972, 0.000996250, -0.0560391, 0.992500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " " << c.z << " " << c.h);
        const SpringMotionPhysics physics(c.w, c.z, c.h);
        EXPECT_NEAR(physics.posPosCoef(), c.posPos, 1e-6);
        EXPECT_NEAR(physics.posVelCoef(), c.posVel, 1e-8);
        // The tolerance is relative since these values range from about 0.056 to 10 in size; an
        // absolute one would be too strict for one end or too loose for the other.
        EXPECT_NEAR(physics.velPosCoef(), c.velPos, 1e-5 * std::abs(c.velPos));
        EXPECT_NEAR(physics.velVelCoef(), c.velVel, 1e-6);
        // Single precision is part of the behaviour: each stored value is a float.
        EXPECT_EQ(physics.posPosCoef(), double(float(physics.posPosCoef())));
        // The round trip through float changes nothing only if the returned double already holds a
        // single-precision value.
        EXPECT_EQ(physics.velPosCoef(), double(float(physics.velPosCoef())));
    }
}

TEST(SpringMotionPhysics, StepsFollowTheClosedFormInEveryDampingRegime)
{
    // Under-, critically and over-damped: 200 steps land where the exact
    // solution puts the spring at 200·h (the under-damped case within the
    // single-precision coefficients' error).
    struct Case {
        const char* name;
        float w, z;
        double tolerance;
    };
    const Case cases[] = {
        {"under-damped", 20.0f, 0.3f, 2e-4},
        {"critically damped", 20.0f, 1.0f, 1e-9},
        {"over-damped", 20.0f, 2.5f, 1e-9},
    };
    const float h = 0.008f;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SpringMotionPhysics physics(c.w, c.z, h);
        SpringMotionState state{{100, -40}, {15, 0}};
        const Point target{0, 0};
        for (int i = 0; i < 200; ++i)
            state = physics.nextState(state, target);
        // 1.6 s, computed from the float h that the physics received and not from the decimal
        // 0.008, so that the two time scales agree.
        const double t = 200 * double(h);
        const Exact ex = exactMotion(c.w, c.z, 100, 15, t);
        const Exact ey = exactMotion(c.w, c.z, -40, 0, t);
        EXPECT_NEAR(state.position.x, ex.x, c.tolerance * 100);
        // Speeds scale with w times distance, so the position tolerance is multiplied by w: for
        // the under-damped case 0.02 in position becomes 0.4 in velocity.
        EXPECT_NEAR(state.velocity.horizontal, ex.v, c.tolerance * 100 * c.w);
        EXPECT_NEAR(state.position.y, ey.x, c.tolerance * 100);
        EXPECT_NEAR(state.velocity.vertical, ey.v, c.tolerance * 100 * c.w);
    }
}

TEST(SpringMotionPhysics, OutOfRangeConfigurationsStillSettle)
{
    // The first element names the pair type, to which the braced ones after it convert.
    for (const auto& [w, z] : {std::pair{0.0f, 0.5f}, {-3.0f, 0.5f}, {7.5f, 0.0f}, {7.5f, -1.0f}, {NAN, NAN}}) {
        SCOPED_TRACE(testing::Message() << w << " " << z);
        const SpringMotionPhysics physics(w, z, kLayerTimeStep);
        EXPECT_TRUE(std::isfinite(physics.posPosCoef()));
        EXPECT_TRUE(std::isfinite(physics.velPosCoef()));
        const auto states = physics.trajectory({{0, 0}, {0, 0}}, {50, 50});
        // Whatever the constructor makes of such values, the length must stay bounded, even for
        // motion that would never come to rest.
        EXPECT_LE(states.size(), SpringMotionPhysics::kMaxTrajectoryLength);
    }
}

TEST(SpringMotionPhysics, StateAtTheDestinationStaysAndHasNoTrajectory)
{
    const SpringMotionPhysics physics(SpringConfiguration{}, kWindowTimeStep);
    const SpringMotionState still{{12, 34}, {0, 0}};
    const auto next = physics.nextState(still, {12, 34});
    // Exact equality is intended: with zero displacement and zero velocity there is nothing for
    // the coefficients to scale, so repeated steps cannot drift.
    EXPECT_EQ(next.position, still.position);
    EXPECT_EQ(next.velocity, still.velocity);
    EXPECT_TRUE(physics.trajectory(still, {12, 34}).empty());
}

TEST(SpringMotionPhysics, TinyRemainingDistanceCountsAsRestForMovers)
{
    const SpringMotionPhysics physics(SpringConfiguration{}, kWindowTimeStep);
    const auto next = physics.nextState({{0.02, 0}, {0, 0}}, {0, 0});
    // One step from rest gives velocity velPos * 0.02; the tabled coefficient -0.4365 (w 7.5, z
    // 0.5, h 0.008) yields 0.0087 in size.
    EXPECT_NEAR(std::abs(next.velocity.horizontal), 0.0087, 0.0001);
    EXPECT_TRUE(next.isSlowerThan(kMoverRestVelocity));
}

TEST(SpringMotionPhysics, MoveFromRestStaysOnTheLineIncludingOvershoot)
{
    const SpringMotionPhysics physics(SpringConfiguration{}, kLayerTimeStep);
    const Point start{10, 20}, target{110, 70};
    const auto states = physics.trajectory({start, {0, 0}}, target);
    // Also keeps the loop below from passing on an empty or very short list.
    ASSERT_GT(states.size(), 100u);
    bool overshot = false;
    for (const auto& s : states) {
        // (y - 20) / (x - 10) stays 50/100.
        EXPECT_NEAR((s.position.y - start.y) * 100, (s.position.x - start.x) * 50, 1e-6);
        overshot = overshot || s.position.x > target.x;
    }
    EXPECT_TRUE(overshot) << "a damping ratio of 0.5 overshoots";
}

TEST(SpringMotionPhysics, TrajectoryStopsBeforeTheFirstRestingState)
{
    const SpringMotionPhysics physics(kPanelSpring, kLayerTimeStep);
    const SpringMotionState start{{0, 0}, {0, 0}};
    const auto states = physics.trajectory(start, {300, 0});
    // Must be fatal, because states.back() below is undefined on an empty vector.
    ASSERT_FALSE(states.empty());
    for (const auto& s : states)
        EXPECT_TRUE(s.isMovingFasterThan(kTrajectoryRestVelocity));
    // Stepping once more from the last listed state reproduces the one that was left out, which
    // shows that the list did not stop too early.
    EXPECT_FALSE(physics.nextState(states.back(), {300, 0}).isMovingFasterThan(kTrajectoryRestVelocity));
}
