#pragma once

#include <QVector2D>
#include <QVector3D>

#include <optional>
#include <vector>

namespace velm {

/// The sheet of paper that hangs from the pointer while a meeting note is
/// dragged out: a grid of damped springs around the hand (the grabbed
/// point), with a tilt spring, a smoothed estimate of the hand's velocity
/// and acceleration, and a spring flight of hand and scale towards a home
/// place. A plain value: the ghost owns one and hands copies to the
/// renderer. Geometry is in points with y pointing up; vertex positions are
/// relative to the hand; times are seconds. Float32 throughout, as the
/// renderer's vertex records are.
class PaperSheet {
public:
    struct Sample {
        double t = 0;
        QVector2D p;
    };

    /// `columns` x `rows` vertices for a card of `size` points grabbed at
    /// `grab` (unit card coordinates, x from the left, y from the bottom).
    PaperSheet(int columns, int rows, QVector2D size, QVector2D grab);

    /// A new hand point at clock time `t`.
    void moveHand(QVector2D p, double t);
    /// Advances by `dt` seconds (the caller clamps it to 0...1/30).
    void step(float dt);
    /// With a flight target: puts the sheet exactly at rest there.
    void land();

    /// Starts a flight of the hand to `target` and of the scale to `scaleTarget`.
    void startFlight(QVector2D target, float scaleTarget);

    QVector2D foldedPosition(int i) const;
    float foldedHeight(int i) const;
    QVector3D vertexNormal(int i) const;
    /// Mean squared distance of the vertices from their rest places, in
    /// units of the longer side: small once a flight has settled.
    float settleError() const;

    int vertexCount() const { return columns * rows; }

    // The state, open so the ghost and the tests can read it whole.
    int columns = 0;
    int rows = 0;
    QVector2D restSize;
    QVector2D size;
    QVector2D grab;
    QVector2D hand;
    QVector2D handVelocity;
    QVector2D handAcceleration;
    double time = 0;
    double lastInput = -1;
    std::optional<Sample> lastSample;
    std::vector<QVector2D> positions;
    std::vector<QVector2D> velocities;
    std::vector<float> foldAmount;
    std::vector<QVector2D> restOffsets;
    std::vector<float> falloff;
    float tilt = 0;
    float tiltVelocity = 0;
    std::optional<QVector2D> flightTarget;
    float flightScaleTarget = 1;
    float scale = 1;
    QVector2D handSpringVelocity;
    float scaleVelocity = 0;

    // Constants the renderer and the ghost share with the simulation.
    static constexpr float kLagReach = 0.18f;
    static constexpr float kTiltLimit = 0.17453291f;

private:
    float foldAngle(int i) const;
};

} // namespace velm
