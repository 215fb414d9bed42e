/*
 * Computes the whole spring path up front and plays it as the key frames of one Qt animation.
 * animateTo() asks presentedState() where the running motion is by now, and builds the new path
 * from that position and velocity. The stored path, its start time and the animation describe the
 * same motion, so they have to be replaced together.
 */
#include "ui/motion/SpringMotionLayer.h"

#include "ui/motion/MotionClock.h"

#include <QRectF>
#include <QVariantAnimation>
#include <QWidget>

namespace velm {

SpringMotionLayer::SpringMotionLayer(QWidget* target) : QObject(target), m_target(target) {}

void SpringMotionLayer::setConfiguration(springs::SpringConfiguration configuration)
{
    // Takes effect at the next animateTo(); a path already playing keeps the spring it was
    // computed with.
    m_configuration = configuration;
    m_motionPhysics.emplace(m_configuration, kTimeStep);
}

springs::SpringMotionState SpringMotionLayer::presentedState() const
{
    // The fallback when no motion is under way: the widget's own centre, with no velocity. The
    // target is not checked here, so callers must do it.
    const QPointF centre = QRectF(m_target->geometry()).center();
    springs::SpringMotionState state{{centre.x(), centre.y()}, {0, 0}};
    if (m_animation && m_animationStartTime) {
        const double elapsed = motionClockNow() - *m_animationStartTime;
        const double duration = m_motionStates.size() * double(kTimeStep);
        if (elapsed >= 0 && elapsed < duration) {
            // With 1 ms states, 0.0505 s into the motion picks index 50.
            const auto index = std::size_t(elapsed / double(kTimeStep));
            if (index < m_motionStates.size())
                state = m_motionStates[index];
        }
    }
    return state;
}

void SpringMotionLayer::animateTo(QPointF point)
{
    if (!m_target)
        return;
    if (!m_motionPhysics)
        m_motionPhysics.emplace(m_configuration, kTimeStep);
    // Must come before the path, animation and start time are replaced, since it reads all three.
    const springs::SpringMotionState from = presentedState();
    m_motionStates = m_motionPhysics->trajectory(from, {point.x(), point.y()});

    if (m_animation) {
        m_animation->stop();
        m_animation->deleteLater();
    }
    auto* animation = new QVariantAnimation(this);
    const QSizeF half = QSizeF(m_target->size()) / 2;
    // States hold centres but move() wants the top left corner: centre (100, 80) of a 40 by 20
    // widget gives (80, 70). The size is taken once, for the whole motion.
    auto topLeft = [half](const springs::SpringMotionState& s) {
        return QPointF(s.position.x - half.width(), s.position.y - half.height());
    };
    const std::size_t count = m_motionStates.size();
    animation->setDuration(int(count * double(kTimeStep) * 1000 + 0.5));
    // A single state can't go through the loop below, whose fraction would divide by zero.
    if (count == 1) {
        animation->setStartValue(topLeft(m_motionStates.front()));
        animation->setEndValue(topLeft(m_motionStates.front()));
    }
    if (count > 1) {
        // Dividing by count - 1 puts the first state at 0 and the last at 1; three states land on
        // 0, 0.5 and 1.
        for (std::size_t i = 0; i < count; ++i)
            animation->setKeyValueAt(double(i) / double(count - 1), topLeft(m_motionStates[i]));
    }
    // The end stays: the target keeps the last position when the animation is over.
    QPointer<QWidget> target = m_target;
    connect(animation, &QVariantAnimation::valueChanged, this, [target](const QVariant& value) {
        if (target)
            target->move(value.toPointF().toPoint());
    });
    m_animation = animation;
    m_animationStartTime = motionClockNow();
    if (count > 0)
        animation->start();
}

} // namespace velm
