#pragma once

namespace springs {

struct Point {
    double x = 0;
    double y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Velocity {
    double horizontal = 0;
    double vertical = 0;
    friend bool operator==(const Velocity&, const Velocity&) = default;
};

/// Position and velocity of a motion. A value: a step makes a new one, so a
/// state kept in a list or handed out never changes.
struct SpringMotionState {
    Point position;
    Velocity velocity;

    /// True while either axis moves strictly faster than `threshold`.
    bool isMovingFasterThan(double threshold) const;
    /// True when both axes move strictly slower than `threshold`.
    bool isSlowerThan(double threshold) const;
};

inline bool SpringMotionState::isMovingFasterThan(double threshold) const
{
    return velocity.horizontal > threshold || velocity.horizontal < -threshold || velocity.vertical > threshold ||
           velocity.vertical < -threshold;
}

inline bool SpringMotionState::isSlowerThan(double threshold) const
{
    return velocity.horizontal < threshold && velocity.horizontal > -threshold && velocity.vertical < threshold &&
           velocity.vertical > -threshold;
}

} // namespace springs
