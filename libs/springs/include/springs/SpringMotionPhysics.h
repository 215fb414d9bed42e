#pragma once

#include "springs/SpringConfiguration.h"
#include "springs/SpringMotionState.h"

#include <cstddef>
#include <vector>

namespace springs {

/// Step coefficients of one spring for one fixed time step, computed once in
/// closed form: a step is then four multiply-adds per axis and exact for any
/// step count (no integration drift). Immutable once built.
class SpringMotionPhysics {
public:
    /// Under-damped springs (0 < dampingRatio < 1) use the single-precision
    /// evaluation that the stored motion depends on. Critically and
    /// over-damped springs get their own closed forms instead of dividing by
    /// zero. A frequency or ratio of 0 or below (or not a number) is raised to
    /// kMinimumFrequency / kMinimumDampingRatio so that motion always settles.
    SpringMotionPhysics(float angularFrequency, float dampingRatio, float timeStep);
    SpringMotionPhysics(const SpringConfiguration& configuration, float timeStep)
        : SpringMotionPhysics(configuration.angularFrequency, configuration.dampingRatio, timeStep)
    {
    }

    double posPosCoef() const { return m_posPosCoef; }
    double posVelCoef() const { return m_posVelCoef; }
    double velPosCoef() const { return m_velPosCoef; }
    double velVelCoef() const { return m_velVelCoef; }

    /// The state one time step later, heading for `destination`.
    SpringMotionState nextState(const SpringMotionState& from, Point destination) const;

    /// The states after `start` until the spring rests (velocity of both axes
    /// at most kTrajectoryRestVelocity); the resting state is not in the list.
    /// At most kMaxTrajectoryLength states, so a very slow spring cannot
    /// exhaust memory.
    std::vector<SpringMotionState> trajectory(const SpringMotionState& start, Point destination) const;

    static constexpr float kMinimumFrequency = 0.01f;
    static constexpr float kMinimumDampingRatio = 0.01f;
    static constexpr std::size_t kMaxTrajectoryLength = 60000;

private:
    double m_posPosCoef = 1;
    double m_posVelCoef = 0;
    double m_velPosCoef = 0;
    double m_velVelCoef = 1;
};

} // namespace springs
