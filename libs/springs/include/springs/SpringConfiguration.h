#pragma once

namespace springs {

/// The spring of a moving object: how fast it oscillates and how strongly
/// the oscillation is damped. Single precision on purpose: the step
/// coefficients are those of a single-precision evaluation.
struct SpringConfiguration {
    float angularFrequency = 7.5f; ///< radians per second
    float dampingRatio = 0.5f;     ///< 1 = critically damped

    friend bool operator==(const SpringConfiguration&, const SpringConfiguration&) = default;
};

/// Springs in use: floating panels and the pill's auxiliary panel, the pill window.
inline constexpr SpringConfiguration kPanelSpring{40.0f, 0.75f};
inline constexpr SpringConfiguration kPillWindowSpring{13.0f, 0.75f};

/// Fixed time steps: one step per display refresh for panels, windows and
/// views; a 1 ms grid for precomputed trajectories.
inline constexpr float kWindowTimeStep = 0.008f;
inline constexpr float kLayerTimeStep = 0.001f;

/// Rest tests look at the velocity only (units per second).
inline constexpr double kTrajectoryRestVelocity = 0.001;
inline constexpr double kMoverRestVelocity = 0.01;

} // namespace springs
