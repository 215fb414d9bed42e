/*
 * Advances a damped spring by one fixed time step using four coefficients computed at
 * construction. The constructor has a separate closed form for each damping range, but all fill
 * the same four members, so nextState needs no cases. trajectory repeats nextState until the
 * motion rests.
 */
#include "springs/SpringMotionPhysics.h"

#include <cmath>

namespace springs {

namespace {

// NaN fails the first test, so it becomes the minimum, and so does infinity.
float sanitised(float value, float minimum)
{
    return std::isfinite(value) && value > minimum ? value : minimum;
}

} // namespace

SpringMotionPhysics::SpringMotionPhysics(float angularFrequency, float dampingRatio, float timeStep)
{
    const float omega = sanitised(angularFrequency, kMinimumFrequency);
    const float zeta = sanitised(dampingRatio, kMinimumDampingRatio);
    const float h = timeStep;

    if (zeta < 1.0f) {
        // Kept in single precision and in this order: stored motions match it.
        const float zetaOmega = omega * zeta;
        const float dampedOmega = std::sqrt(1.0f - zeta * zeta) * omega;
        const float e = std::exp(-zetaOmega * h);
        const float s = std::sin(dampedOmega * h);
        const float c = std::cos(dampedOmega * h);
        const float inverseDamped = 1.0f / dampedOmega;
        // This is zetaOmega times the position-from-velocity coefficient. It is added for position
        // and subtracted for velocity below. With a step of 0, s and k are 0 and the coefficients
        // leave the state unchanged.
        const float k = ((zetaOmega * e) * s) * inverseDamped;
        const float es = e * s;
        m_posVelCoef = inverseDamped * es;
        m_posPosCoef = e * c + k;
        m_velPosCoef = -es * dampedOmega - zetaOmega * k;
        m_velVelCoef = e * c - k;
    } else if (zeta == 1.0f) {
        // x(h) = e^(-wh) (x0 + (v0 + w x0) h)
        const double w = omega;
        const double e = std::exp(-w * h);
        // With w = 10 and h = 0.1, w * h is 1: about 0.736 of the offset remains after the step,
        // and velVel is 0, so the old velocity adds nothing to the new one.
        m_posPosCoef = e * (1 + w * h);
        m_posVelCoef = e * h;
        m_velPosCoef = -w * w * h * e;
        m_velVelCoef = e * (1 - w * h);
    } else {
        // Two real decay rates z1 < z2 < 0.
        const double w = omega;
        const double root = w * std::sqrt(double(zeta) * zeta - 1);
        const double z1 = -w * zeta - root;
        const double z2 = -w * zeta + root;
        const double e1 = std::exp(z1 * h);
        const double e2 = std::exp(z2 * h);
        // z2 - z1 equals 2 * root, which is above zero here because zeta is greater than 1.
        const double inverseSpread = 1 / (2 * root);
        m_posPosCoef = (z2 * e1 - z1 * e2) * inverseSpread;
        m_posVelCoef = (e2 - e1) * inverseSpread;
        m_velPosCoef = z1 * z2 * (e1 - e2) * inverseSpread;
        m_velVelCoef = (z2 * e2 - z1 * e1) * inverseSpread;
    }
}

SpringMotionState SpringMotionPhysics::nextState(const SpringMotionState& from, Point destination) const
{
    // The coefficients describe a spring resting at 0, so the step works on the offset from the
    // destination and adds the destination back to the position. Both velocity lines need the old
    // offset, not the new position.
    const double dx = from.position.x - destination.x;
    const double dy = from.position.y - destination.y;
    SpringMotionState next;
    next.position.x = (m_posPosCoef * dx + m_posVelCoef * from.velocity.horizontal) + destination.x;
    next.position.y = (m_posPosCoef * dy + m_posVelCoef * from.velocity.vertical) + destination.y;
    next.velocity.horizontal = m_velVelCoef * from.velocity.horizontal + m_velPosCoef * dx;
    next.velocity.vertical = m_velVelCoef * from.velocity.vertical + m_velPosCoef * dy;
    return next;
}

std::vector<SpringMotionState> SpringMotionPhysics::trajectory(const SpringMotionState& start, Point destination) const
{
    std::vector<SpringMotionState> states;
    SpringMotionState state = start;
    // At a 1 ms step the cap amounts to 60 seconds of motion.
    while (states.size() < kMaxTrajectoryLength) {
        state = nextState(state, destination);
        // Tested after the step and before storing, so a start already at rest on its destination
        // yields an empty list. Only velocity counts, and the last stored position need not equal
        // the destination.
        if (!state.isMovingFasterThan(kTrajectoryRestVelocity))
            break;
        states.push_back(state);
    }
    return states;
}

} // namespace springs
