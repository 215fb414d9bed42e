/*
 * Checks the paper simulation: a grid of 25 by 33 vertices hung on springs around the point where
 * the card is held. Hand samples give a smoothed velocity and acceleration, stepping turns these
 * into tilt and lag, and the fold functions derive the drawn shape. A flight replaces the hand by
 * a spring towards a target until landing snaps everything to rest. Several cases write the
 * sheet's fields directly to isolate one stage.
 */
#include "ui/meeting/paper/PaperSheet.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace velm;

namespace {

// The default is a card of 200 by 120 held in its middle, so vertex 0 rests at (-100, -60) and
// vertex 412 lies under the hand.
PaperSheet ghostSheet(QVector2D grab = {0.5f, 0.5f}, QVector2D size = {200, 120})
{
    return PaperSheet(25, 33, size, grab);
}

int corner(const PaperSheet& s, int c, int r) { return r * s.columns + c; }

// Spring stiffness falls from 1270 at the grab point, where falloff is 0, to 150 where falloff is
// 1, so far corners trail more loosely.
float stiffness(float falloff) { return 1270.f - 1120.f * falloff; }

} // namespace

TEST(PaperSheet, BuildsTheGridAroundTheGrabPoint)
{
    struct Case {
        QVector2D grab;
        int vertex; // column, row packed as r * 25 + c
        QVector2D restOffset;
        float falloff;
    };
    const Case cases[] = {
        {{0.5f, 0.5f}, 0, {-0.5f, -0.5f}, 1.f},
        {{0.5f, 0.5f}, 32 * 25 + 24, {0.5f, 0.5f}, 1.f},
        {{0.5f, 0.5f}, 16 * 25 + 12, {0, 0}, 0.f},
        {{0.f, 0.f}, 0, {0, 0}, 0.f},
        {{0.f, 0.f}, 32 * 25 + 24, {1, 1}, 1.f},
        // Out-of-range grabs are clamped to the card.
        {{-3.f, 7.f}, 32 * 25, {0, 0}, 0.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vertex);
        const PaperSheet s = ghostSheet(c.grab);
        ASSERT_EQ(s.vertexCount(), 825);
        ASSERT_EQ(s.positions.size(), 825u);
        EXPECT_NEAR(s.restOffsets[c.vertex].x(), c.restOffset.x(), 1e-6);
        EXPECT_NEAR(s.restOffsets[c.vertex].y(), c.restOffset.y(), 1e-6);
        EXPECT_NEAR(s.falloff[c.vertex], c.falloff, 1e-5);
        // Positions are relative to the hand and in points, while rest offsets are fractions of
        // the card.
        EXPECT_EQ(s.positions[c.vertex], c.restOffset * QVector2D(200, 120));
        EXPECT_EQ(s.velocities[c.vertex], QVector2D());
        EXPECT_EQ(s.foldAmount[c.vertex], 0.f);
    }
    const PaperSheet s = ghostSheet();
    EXPECT_EQ(s.lastInput, -1);
    EXPECT_FALSE(s.lastSample);
    EXPECT_FALSE(s.flightTarget);
    EXPECT_EQ(s.scale, 1.f);
    EXPECT_EQ(s.flightScaleTarget, 1.f);
    // Corner and centre springs of a centre grab.
    EXPECT_NEAR(stiffness(s.falloff[0]), 150, 1e-3);
    // Damping is 0.95 of critical for each spring: 2 * sqrt(150) * 0.95 = 23.27 at the corner and
    // 2 * sqrt(1270) * 0.95 = 67.71 at the centre.
    EXPECT_NEAR(2 * std::sqrt(stiffness(s.falloff[0])) * 0.95, 23.27, 0.01);
    EXPECT_NEAR(2 * std::sqrt(stiffness(s.falloff[corner(s, 12, 16)])) * 0.95, 67.71, 0.01);
}

TEST(PaperSheet, SmoothsTheHandVelocity)
{
    PaperSheet s = ghostSheet();
    s.moveHand({100, 100}, 1.0);
    // One sample gives a place but no speed, so the estimate stays at zero until a second one
    // arrives.
    EXPECT_EQ(s.handVelocity, QVector2D());
    EXPECT_EQ(s.handAcceleration, QVector2D());
    ASSERT_TRUE(s.lastSample);
    EXPECT_EQ(s.time, 1.0);

    // 10 points in 10 ms: a raw speed of 1000 points per second.
    s.moveHand({110, 100}, 1.01);
    // Exponential smoothing with time constants of 0.04 s for velocity and 0.1 s for acceleration.
    // After 10 ms the velocity has taken in 22% of the raw speed, about 221, and the acceleration
    // is about 0.095 * 221 / 0.01 = 2105.
    const float a = 1 - std::exp(-0.01f / 0.04f);
    const float b = 1 - std::exp(-0.01f / 0.1f);
    EXPECT_NEAR(s.handVelocity.x(), 1000 * a, 0.05);
    EXPECT_NEAR(s.handAcceleration.x(), b * (1000 * a) / 0.01f, 1);
    EXPECT_EQ(s.handVelocity.y(), 0.f);

    // Less than 2 ms later: the hand moves, the estimate does not.
    const QVector2D velocity = s.handVelocity;
    // Only 1.5 ms have passed, and 20 points over so short a time would read as 13333 points per
    // second. The stored sample stays at 1.01, so the next estimate is measured from there.
    s.moveHand({130, 100}, 1.0115);
    EXPECT_EQ(s.hand, QVector2D(130, 100));
    EXPECT_EQ(s.handVelocity, velocity);
    EXPECT_EQ(s.lastSample->t, 1.01);

    // An input stamped in the past does not wind the clock back.
    s.moveHand({131, 100}, 0.5);
    EXPECT_EQ(s.time, 1.0115);
    EXPECT_EQ(s.lastInput, 0.5);
}

TEST(PaperSheet, MotionDiesAwayWhenTheHandFallsSilent)
{
    PaperSheet s = ghostSheet();
    s.moveHand({0, 0}, 0);
    s.moveHand({10, 0}, 0.01);
    const QVector2D v = s.handVelocity;
    const QVector2D acc = s.handAcceleration;
    // Within 0.05 s of the last input nothing decays.
    s.step(0.02f);
    EXPECT_EQ(s.handVelocity, v);
    s.step(0.04f); // time 0.07: silent for 0.06 s
    // The last input was at 0.01, so this step is past the 0.05 s of grace and decays over its
    // full 0.04 s: velocity keeps about 64%, acceleration, with its shorter time constant, about
    // 45%.
    EXPECT_NEAR(s.handVelocity.x(), v.x() * std::exp(-0.04f / 0.09f), 1e-3);
    EXPECT_NEAR(s.handAcceleration.x(), acc.x() * std::exp(-0.04f / 0.05f), 1e-1);
}

TEST(PaperSheet, TiltsTowardsItsTargetWithinTenDegrees)
{
    struct Case {
        QVector2D grab;
        float speed; // points per second to the right
        float target; // radians
    };
    const float limit = 0.17453291f;
    const Case cases[] = {
        {{0.5f, 1.f}, 1000, -0.5f * 1000 * 0.00017453291f},
        {{0.5f, 0.f}, 1000, 0.5f * 1000 * 0.00017453291f},
        {{0.5f, 0.5f}, 1000, 0},
        {{0.5f, 1.f}, 5000, -limit},
        {{0.5f, 0.f}, 9000, limit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        PaperSheet s = ghostSheet(c.grab);
        s.handVelocity = {c.speed, 0};
        // Keep the hand "reporting" so its velocity holds, then let the spring settle.
        for (int i = 0; i < 600; ++i) {
            // Without this the hand would count as silent after 0.05 s and its velocity would
            // decay, taking the tilt target with it.
            s.lastInput = s.time;
            s.step(1 / 120.f);
        }
        EXPECT_NEAR(s.tilt, c.target, 1e-4);
        EXPECT_LE(std::abs(s.tilt), limit + 1e-4);
    }
}

TEST(PaperSheet, LagIsCappedAtTheLagReach)
{
    PaperSheet s = ghostSheet();
    // Far beyond any real hand, so the cap decides the lag: 0.18 of the 200 point side, or 36
    // points.
    s.handVelocity = {1e6f, 0};
    s.handAcceleration = {1e7f, 0};
    for (int i = 0; i < 240; ++i) {
        s.lastInput = s.time;
        s.step(1 / 120.f);
    }
    const float maxLag = 0.18f * 200;
    float deepest = 0;
    for (int i = 0; i < s.vertexCount(); ++i) {
        const float lag = (s.positions[i] - s.restOffsets[i] * s.size).length();
        deepest = std::max(deepest, lag);
        EXPECT_LE(lag, maxLag * 1.01f) << i;
        // The sheet trails behind the hand: no vertex runs ahead.
        EXPECT_LE(s.positions[i].x(), s.restOffsets[i].x() * 200 + 0.01f) << i;
    }
    // The loop alone would pass for a sheet that hardly moves; this shows that some vertex really
    // gets to the cap.
    EXPECT_NEAR(deepest, maxLag, 0.5);
}

TEST(PaperSheet, FlatSheetGeometry)
{
    PaperSheet s = ghostSheet();
    s.tilt = 0.3f;
    for (int i : {0, 100, 412, 824}) {
        const QVector2D rest = s.restOffsets[i] * s.size;
        const QVector2D drawn = s.foldedPosition(i);
        // Without fold or lag the drawn sheet is the resting grid turned by the tilt about the
        // grab point.
        EXPECT_NEAR(drawn.x(), std::cos(0.3f) * rest.x() - std::sin(0.3f) * rest.y(), 1e-3);
        EXPECT_NEAR(drawn.y(), std::sin(0.3f) * rest.x() + std::cos(0.3f) * rest.y(), 1e-3);
        EXPECT_EQ(s.foldedHeight(i), 0.f);
        const QVector3D n = s.vertexNormal(i);
        EXPECT_NEAR(n.z(), 1, 1e-5);
    }
    // The error is 0 although the sheet is tilted by 0.3, so it does not cover tilt; whoever
    // decides on landing must look at tilt separately.
    EXPECT_EQ(s.settleError(), 0.f);
}

TEST(PaperSheet, SaturatedFoldDrawsTheVertexLiftedAndDrawnIn)
{
    PaperSheet s = ghostSheet();
    const int i = 0; // bottom-left corner, rest (-100, -60)
    const QVector2D rest = s.restOffsets[i] * s.size;
    const QVector2D lag(-5, 3);
    s.positions[i] = rest + lag;
    // 72 is twice the reach of 36, so the fold angle stops at its largest value, 0.85 radians.
    s.foldAmount[i] = 0.18f * 200 * 2; // beyond the reach
    const QVector2D drawn = s.foldedPosition(i);
    // The rest offset is shortened by the cosine and the lag is added at 0.85 of its size: 0.66 *
    // -100 - 4.25 gives about -70.25, and y comes to about -37.05. The height below is 0.75 of the
    // 116.6 points to the hand, about 87.6.
    EXPECT_NEAR(drawn.x(), std::cos(0.85f) * rest.x() + 0.85f * lag.x(), 1e-3);
    EXPECT_NEAR(drawn.y(), std::cos(0.85f) * rest.y() + 0.85f * lag.y(), 1e-3);
    EXPECT_NEAR(std::cos(0.85f), 0.66, 0.005);
    EXPECT_NEAR(s.foldedHeight(i), std::sin(0.85f) * rest.length(), 1e-3);
    EXPECT_NEAR(std::sin(0.85f), 0.75, 0.005);
    // The lifted corner tilts its neighbourhood's normal out of the plane.
    EXPECT_LT(s.vertexNormal(i).z(), 0.999f);
}

TEST(PaperSheet, FlightSpringsHomeAndLands)
{
    PaperSheet s = ghostSheet();
    s.moveHand({500, 500}, 0);
    s.moveHand({520, 500}, 0.016);
    const QVector2D v = s.handVelocity;
    s.startFlight({100, 80}, 0.5f);
    // The flight starts with the speed the hand had, so the card does not jerk when it is let go.
    EXPECT_EQ(s.handSpringVelocity, v);
    EXPECT_FALSE(s.lastSample);

    // One semi-implicit step by hand.
    PaperSheet expected = s;
    s.step(1 / 60.f);
    const float dt = 1 / 60.f;
    // Velocity is updated first and the place then moves with the new velocity; swapping the two
    // gives different numbers.
    QVector2D hv = expected.handSpringVelocity
        + (-157.91365f * (expected.hand - QVector2D(100, 80)) - 15.833626f * expected.handSpringVelocity) * dt;
    EXPECT_NEAR(s.hand.x(), expected.hand.x() + hv.x() * dt, 1e-3);
    EXPECT_NEAR(s.hand.y(), expected.hand.y() + hv.y() * dt, 1e-3);
    // The spring's speed stands in for the hand's, so lag and tilt keep working in flight.
    EXPECT_EQ(s.handVelocity, s.handSpringVelocity);
    EXPECT_EQ(s.handAcceleration, QVector2D());
    EXPECT_LT(s.scale, 1.f);
    EXPECT_EQ(s.size, s.restSize * s.scale);

    // Critically damped: the hand and scale arrive without overshoot worth seeing.
    for (int i = 0; i < 180; ++i)
        s.step(1 / 60.f);
    EXPECT_LT((s.hand - QVector2D(100, 80)).length(), 0.5f);
    EXPECT_NEAR(s.scale, 0.5f, 0.004f);
    EXPECT_LT(s.settleError(), 0.002f);

    // Set by hand so that landing has a tilt to clear.
    s.tilt = 0.2f;
    s.land();
    EXPECT_EQ(s.hand, QVector2D(100, 80));
    EXPECT_EQ(s.scale, 0.5f);
    EXPECT_EQ(s.size, QVector2D(100, 60));
    EXPECT_EQ(s.tilt, 0.f);
    EXPECT_EQ(s.settleError(), 0.f);
    // The vertices are laid out again for the shrunken card: -0.5 * 100 and -0.5 * 60.
    EXPECT_EQ(s.positions[0], QVector2D(-50, -30));
}

TEST(PaperSheet, LandWithoutAFlightChangesNothing)
{
    PaperSheet s = ghostSheet();
    s.moveHand({0, 0}, 0);
    s.moveHand({30, 0}, 0.02);
    // The step brings the moving hand's lag and tilt into the sheet, so the comparison below would
    // notice a landing that resets them.
    s.step(0.02f);
    const PaperSheet before = s;
    s.land();
    EXPECT_EQ(s.hand, before.hand);
    EXPECT_EQ(s.tilt, before.tilt);
    EXPECT_EQ(s.positions, before.positions);
}
