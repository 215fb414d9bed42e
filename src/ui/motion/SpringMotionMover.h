#pragma once

#include <springs/SpringConfiguration.h>
#include <springs/SpringMotionPhysics.h>
#include <springs/SpringMotionState.h>

#include <QObject>
#include <QPointF>
#include <QPointer>

#include <functional>
#include <optional>

class QWidget;

namespace velm {

class DisplayTicker;

/// Glides a widget so that its centre reaches a destination on a damped
/// spring: one 8 ms spring step per display frame (elapsed time is not
/// measured, so a busy frame slows the motion rather than making it jump).
/// Can anchor the widget to another window so that it trails it.
///
/// `Mode::moveWidget` moves the target (a window: screen coordinates; a
/// child: its parent's coordinates). `Mode::reportOnly` leaves the target
/// where it is and only reports each new centre through `onPositionUpdate`.
/// Main thread only.
class SpringMotionMover : public QObject {
    Q_OBJECT
public:
    enum class Mode { moveWidget, reportOnly };

    SpringMotionMover(QWidget* target, Mode mode);
    ~SpringMotionMover() override;

    /// The spring; a new one takes effect at the next step without resetting
    /// position or velocity.
    springs::SpringConfiguration configuration() const { return m_configuration; }
    void setConfiguration(springs::SpringConfiguration configuration);

    std::optional<QPointF> destinationPoint() const { return m_destinationPoint; }
    void setDestinationPoint(std::optional<QPointF> point) { m_destinationPoint = point; }

    /// Heads the centre for `point` and starts moving if idle; while moving
    /// only the destination changes (the velocity carries over).
    void moveCenter(QPointF point);

    /// Anchors to `window`: the destination becomes its centre plus `offset`,
    /// now and whenever it moves or resizes. Replaces an earlier anchor.
    void follow(QWidget* window, QPointF offset);
    /// Drops the anchor; a motion in progress goes on to the last destination.
    void stopFollowing();
    bool isFollowing() const { return !m_anchor.isNull(); }

    /// When the target can be dragged by its background: a press on an
    /// anchored target stops the spring, the release springs it back.
    void setMovableByWindowBackground(bool movable) { m_movableByWindowBackground = movable; }
    bool isMovableByWindowBackground() const { return m_movableByWindowBackground; }

    /// Starts the per-frame steps unless they run. Without a screen nothing starts.
    void startDisplayLink();
    bool isMoving() const { return !m_ticker.isNull(); }
    std::optional<springs::SpringMotionState> currentMotionState() const { return m_currentMotionState; }

    /// One spring step; the display ticker calls it once per frame.
    void stepMotion();

    std::function<void(QPointF)> onPositionUpdate;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const springs::SpringMotionPhysics& motionPhysics();
    void stopDisplayLink();
    QPointF targetCentre() const;
    void followAnchorFrame();

    QPointer<QWidget> m_target;
    Mode m_mode;
    springs::SpringConfiguration m_configuration;
    std::optional<springs::SpringMotionPhysics> m_motionPhysics;
    std::optional<QPointF> m_destinationPoint;
    std::optional<springs::SpringMotionState> m_currentMotionState;
    QPointer<DisplayTicker> m_ticker;
    QPointer<QWidget> m_anchor;
    QPointF m_anchorOffset;
    bool m_movableByWindowBackground = false;
};

} // namespace velm
