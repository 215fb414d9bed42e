/*
 * Moves a grid of paper vertices that lags behind the hand, and reads its folded shape back out.
 * moveHand() estimates the hand's velocity and acceleration from input samples; startFlight()
 * hands the motion to a spring instead. step() updates the hand, the tilt and the vertices in that
 * order, since the later ones use the hand's new velocity and the new size. The folded getters
 * change nothing and derive position, height and normal from the current state.
 */
#include "ui/meeting/paper/PaperSheet.h"

#include <algorithm>
#include <cmath>

namespace velm {

namespace {

// The flight spring: a response of 0.5 s without bounce, per unit mass.
constexpr float kFlightStiffness = 157.91365f;
constexpr float kFlightDamping = 15.833626f;
// The tilt spring and its gain of 0.01 degree per point per second.
constexpr float kTiltStiffness = 220.f;
// Critical damping would be 2 * sqrt(220), about 29.7, so the tilt overshoots slightly before it
// settles.
constexpr float kTiltDamping = 23.138538f;
constexpr float kTiltGain = 0.00017453291f;
// The hand stops reporting after this long; its motion then dies away.
constexpr double kInputSilence = 0.05;
// Two inputs closer than this carry no usable velocity.
constexpr float kMinSampleGap = 0.002f;
constexpr float kFoldGain = 0.85f;

QVector2D componentMax(QVector2D a, QVector2D b)
{
    return {std::max(a.x(), b.x()), std::max(a.y(), b.y())};
}

} // namespace

PaperSheet::PaperSheet(int columns_, int rows_, QVector2D size_, QVector2D grab_)
    : columns(std::max(0, columns_))
    , rows(std::max(0, rows_))
    , restSize(size_)
    , size(size_)
    , grab(std::clamp(grab_.x(), 0.f, 1.f), std::clamp(grab_.y(), 0.f, 1.f))
{
    // Distance from the grab to the farthest corner, in card units: grab (0.5, 1) gives 1.118. It
    // scales falloff to run from 0 at the hand to 1 at that corner.
    const float far = std::max(0.001f, componentMax(grab, QVector2D(1, 1) - grab).length());
    const std::size_t n = std::size_t(columns) * std::size_t(rows);
    restOffsets.reserve(n);
    falloff.reserve(n);
    positions.reserve(n);
    // A single row or column has no span; it sits on the grab line.
    const float cSpan = columns > 1 ? float(columns - 1) : 1.f;
    const float rSpan = rows > 1 ? float(rows - 1) : 1.f;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const QVector2D offset(float(c) / cSpan - grab.x(), float(r) / rSpan - grab.y());
            restOffsets.push_back(offset);
            falloff.push_back(std::min(1.f, offset.length() / far));
            positions.push_back(offset * restSize);
        }
    }
    velocities.assign(n, QVector2D());
    foldAmount.assign(n, 0.f);
}

void PaperSheet::moveHand(QVector2D p, double t)
{
    hand = p;
    time = std::max(time, t);
    lastInput = t;
    if (!lastSample) {
        lastSample = Sample{t, p};
        return;
    }
    const float dt = float(t - lastSample->t);
    // The old sample stays, so the next input is measured over a longer gap.
    if (dt <= kMinSampleGap)
        return;
    const QVector2D raw = (p - lastSample->p) / dt;
    // Weighting by elapsed time keeps the smoothing much the same at different input rates: a 16
    // ms gap takes in about 33% of the raw velocity.
    const float a = 1.f - std::exp(-dt / 0.04f);
    const QVector2D newVelocity = handVelocity + a * (raw - handVelocity);
    const float b = 1.f - std::exp(-dt / 0.1f);
    // Must run before handVelocity is replaced, or the change it measures would be zero.
    handAcceleration += b * ((newVelocity - handVelocity) / dt - handAcceleration);
    handVelocity = newVelocity;
    lastSample = Sample{t, p};
}

void PaperSheet::startFlight(QVector2D target, float scaleTarget)
{
    flightTarget = target;
    flightScaleTarget = scaleTarget;
    // The flight goes on at the hand's last estimated velocity instead of starting from rest.
    handSpringVelocity = handVelocity;
    lastSample.reset();
}

void PaperSheet::step(float dt)
{
    time += dt;
    if (flightTarget) {
        handSpringVelocity += (-kFlightStiffness * (hand - *flightTarget) - kFlightDamping * handSpringVelocity) * dt;
        hand += handSpringVelocity * dt;
        handVelocity = handSpringVelocity;
        scaleVelocity += (-kFlightStiffness * (scale - flightScaleTarget) - kFlightDamping * scaleVelocity) * dt;
        scale += scaleVelocity * dt;
        size = restSize * scale;
        handAcceleration = QVector2D();
    } else if (lastInput >= 0 && time - lastInput > kInputSilence) {
        handVelocity *= std::exp(-dt / 0.09f);
        handAcceleration *= std::exp(-dt / 0.05f);
    }

    const QVector2D v = handVelocity;
    // Held at the middle of the top edge and moved right at 1000, the target is -500 * kTiltGain,
    // about -0.087 rad or 5 degrees clockwise.
    const float target = std::clamp(((0.5f - grab.y()) * v.x() - (0.5f - grab.x()) * v.y()) * kTiltGain,
                                    -kTiltLimit, kTiltLimit);
    tiltVelocity += ((tilt - target) * -kTiltStiffness - kTiltDamping * tiltVelocity) * dt;
    tilt += tiltVelocity * dt;

    const float speed = v.length();
    const bool moving = speed > 1.f;
    const QVector2D d = moving ? v / speed : QVector2D();
    const float maxLag = kLagReach * std::max(size.x(), size.y());
    // The paper trails behind the motion: a steady 1000 points per second gives 18 points of lag,
    // before w scales it.
    const QVector2D lagVector = -(v * 0.018f + handAcceleration * 0.003f);
    const float f = 1.f - std::exp(-dt / 0.05f);

    const std::size_t n = positions.size();
    for (std::size_t i = 0; i < n; ++i) {
        const QVector2D r = restOffsets[i];
        const float w0 = falloff[i];
        float w = w0;
        if (moving) {
            const float dr = QVector2D::dotProduct(d, r);
            const float along = std::abs(dr);
            const float across = (r - d * dr).length();
            // A vertex straight ahead of or behind the hand gets 1.6 times its falloff, one
            // straight to the side just its falloff. A vertex at the hand has falloff 0 and so no
            // lag.
            w = (1.6f * along + across) / std::max(0.001f, along + across) * w0;
        }
        QVector2D lag = w * lagVector;
        const float lagLength = lag.length();
        if (lagLength > maxLag)
            lag *= maxLag / lagLength;
        // Stiffness drops from 1270 at the hand to 150 at the farthest corner, so far vertices
        // catch up later; damping is 95% of critical for each k.
        const float k = 1270.f - 1120.f * w0;
        const float c = 2.f * std::sqrt(k) * 0.95f;
        const QVector2D rest = r * size;
        const QVector2D goal = rest + lag;
        velocities[i] += (-k * (positions[i] - goal) - c * velocities[i]) * dt;
        positions[i] += velocities[i] * dt;
        foldAmount[i] += ((positions[i] - rest).length() - foldAmount[i]) * f;
    }
}

// flightTarget stays set, so the sheet still counts as flying. A later step() finds the springs at
// rest on their goals and moves nothing.
void PaperSheet::land()
{
    if (!flightTarget)
        return;
    hand = *flightTarget;
    handSpringVelocity = QVector2D();
    scale = flightScaleTarget;
    scaleVelocity = 0;
    size = restSize * scale;
    tilt = 0;
    tiltVelocity = 0;
    for (std::size_t i = 0; i < positions.size(); ++i) {
        positions[i] = restOffsets[i] * size;
        velocities[i] = QVector2D();
        foldAmount[i] = 0;
    }
}

// Reaches its limit of 0.85 rad once the fold amount is 18% of the longer side.
float PaperSheet::foldAngle(int i) const
{
    const float reach = std::max(0.001f, kLagReach * std::max(size.x(), size.y()));
    return kFoldGain * std::min(1.f, foldAmount[std::size_t(i)] / reach);
}

QVector2D PaperSheet::foldedPosition(int i) const
{
    const float theta = foldAngle(i);
    const QVector2D rest = restOffsets[std::size_t(i)] * size;
    // The cosine shortens the way from the hand, while foldedHeight() lifts by the sine of the
    // same angle; at rest theta is 0 and q equals rest.
    const QVector2D q = std::cos(theta) * rest + kFoldGain * (positions[std::size_t(i)] - rest);
    const float cs = std::cos(tilt);
    const float sn = std::sin(tilt);
    return {cs * q.x() - sn * q.y(), sn * q.x() + cs * q.y()};
}

float PaperSheet::foldedHeight(int i) const
{
    return std::sin(foldAngle(i)) * (restOffsets[std::size_t(i)] * size).length();
}

QVector3D PaperSheet::vertexNormal(int i) const
{
    const int r = i / columns;
    const int c = i % columns;
    const int left = c > 0 ? i - 1 : i;
    const int right = c < columns - 1 ? i + 1 : i;
    const int below = r > 0 ? i - columns : i;
    const int above = r < rows - 1 ? i + columns : i;
    const QVector2D dx = foldedPosition(right) - foldedPosition(left);
    const QVector2D dy = foldedPosition(above) - foldedPosition(below);
    const QVector3D tx(dx, foldedHeight(right) - foldedHeight(left));
    const QVector3D ty(dy, foldedHeight(above) - foldedHeight(below));
    const QVector3D normal = QVector3D::crossProduct(tx, ty);
    // Holds too for NaN and for a grid with one row or column, whose tangents span no area.
    if (!(normal.lengthSquared() > 0))
        return {0, 0, 1};
    return normal.normalized();
}

float PaperSheet::settleError() const
{
    if (positions.empty())
        return 0;
    const float longer = std::max(0.001f, std::max(size.x(), size.y()));
    // If each vertex is off by 5% of the longer side, the result is 0.0025.
    double sum = 0;
    for (std::size_t i = 0; i < positions.size(); ++i) {
        const QVector2D e = (positions[i] - restOffsets[i] * size) / longer;
        sum += double(e.lengthSquared());
    }
    return float(sum / double(positions.size()));
}

} // namespace velm
