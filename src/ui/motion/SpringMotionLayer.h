#pragma once

#include <springs/SpringConfiguration.h>
#include <springs/SpringMotionPhysics.h>
#include <springs/SpringMotionState.h>

#include <QObject>
#include <QPointer>

#include <optional>
#include <vector>

class QVariantAnimation;
class QWidget;

namespace velm {

/// Moves a child widget's centre along a precomputed spring trajectory (1 ms
/// resolution) handed to Qt's animation framework as one key-frame
/// animation. A new destination given mid-motion continues from the point
/// and speed the running animation has reached. Main thread only.
class SpringMotionLayer : public QObject {
    Q_OBJECT
public:
    explicit SpringMotionLayer(QWidget* target);

    springs::SpringConfiguration configuration() const { return m_configuration; }
    void setConfiguration(springs::SpringConfiguration configuration);

    /// Glides the target's centre to `point` (parent coordinates).
    void animateTo(QPointF point);

    const std::vector<springs::SpringMotionState>& motionStates() const { return m_motionStates; }
    std::optional<double> animationStartTime() const { return m_animationStartTime; }
    QVariantAnimation* animation() const { return m_animation; }

    /// Duration of one trajectory state, seconds.
    static constexpr float kTimeStep = springs::kLayerTimeStep;

private:
    springs::SpringMotionState presentedState() const;

    QPointer<QWidget> m_target;
    springs::SpringConfiguration m_configuration;
    std::optional<springs::SpringMotionPhysics> m_motionPhysics;
    std::vector<springs::SpringMotionState> m_motionStates;
    std::optional<double> m_animationStartTime;
    QPointer<QVariantAnimation> m_animation;
};

} // namespace velm
