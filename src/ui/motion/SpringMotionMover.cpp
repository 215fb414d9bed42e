/*
 * Steps a spring once per display tick towards a destination that may change at any time. Callers
 * or the anchor window set the destination and make sure the ticker runs; each tick calls
 * stepMotion(), which advances the state, moves the widget or reports the centre, and stops the
 * ticker once the motion is slow enough. Velocity lives only in the current motion state, which is
 * dropped when the ticker stops. One event filter serves both the target and the anchor.
 */
#include "ui/motion/SpringMotionMover.h"

#include "ui/motion/DisplayTicker.h"
#include "ui/motion/ScreenRefreshRate.h"

#include <QEvent>
#include <QGuiApplication>
#include <QRectF>
#include <QScreen>
#include <QWidget>

namespace velm {

SpringMotionMover::SpringMotionMover(QWidget* target, Mode mode) : QObject(target), m_target(target), m_mode(mode)
{
    if (target)
        target->installEventFilter(this);
}

SpringMotionMover::~SpringMotionMover()
{
    stopDisplayLink();
}

void SpringMotionMover::setConfiguration(springs::SpringConfiguration configuration)
{
    m_configuration = configuration;
    // Only the physics is rebuilt; position and velocity are held apart from it, so a running
    // motion carries on.
    m_motionPhysics.emplace(m_configuration, springs::kWindowTimeStep);
}

const springs::SpringMotionPhysics& SpringMotionMover::motionPhysics()
{
    if (!m_motionPhysics)
        m_motionPhysics.emplace(m_configuration, springs::kWindowTimeStep);
    return *m_motionPhysics;
}

void SpringMotionMover::moveCenter(QPointF point)
{
    m_destinationPoint = point;
    startDisplayLink();
}

void SpringMotionMover::follow(QWidget* window, QPointF offset)
{
    // The old anchor's filter goes first, so its moves no longer set the destination. A null
    // window therefore just ends the following.
    stopFollowing();
    if (!window)
        return;
    m_anchor = window;
    m_anchorOffset = offset;
    followAnchorFrame();
    window->installEventFilter(this);
}

void SpringMotionMover::stopFollowing()
{
    if (m_anchor)
        m_anchor->removeEventFilter(this);
    m_anchor.clear();
}

void SpringMotionMover::followAnchorFrame()
{
    const QRectF frame(m_anchor->geometry());
    // An anchor of 200 by 100 at (300, 300) with offset (0, 80) gives (400, 430).
    m_destinationPoint = frame.center() + m_anchorOffset;
    startDisplayLink();
}

void SpringMotionMover::startDisplayLink()
{
    // A running ticker is kept, and with it the motion state, so a new destination doesn't reset
    // the velocity.
    if (m_ticker)
        return;
    if (!QGuiApplication::primaryScreen())
        return; // no display to pace by; the next request tries again
    m_ticker = new DisplayTicker([this] { stepMotion(); }, this);
    // A step per frame of the screen it moves on, never more.
    if (m_target)
        m_ticker->setRateLimit(refreshRateOf(*m_target));
    m_ticker->begin();
}

void SpringMotionMover::stopDisplayLink()
{
    if (!m_ticker)
        return;
    m_ticker->stop();
    // The ticker may be the caller (a step that came to rest).
    m_ticker->deleteLater();
    m_ticker.clear();
    // The next start then begins at the widget's actual centre with zero velocity, wherever it has
    // been put meanwhile.
    m_currentMotionState.reset();
}

QPointF SpringMotionMover::targetCentre() const
{
    return QRectF(m_target->geometry()).center();
}

void SpringMotionMover::stepMotion()
{
    if (!m_target)
        return;
    if (!m_destinationPoint) {
        stopDisplayLink();
        return;
    }
    // Only the first step after a start reads the widget's geometry; later ones continue from the
    // stored state.
    const springs::SpringMotionState start =
        m_currentMotionState.value_or(springs::SpringMotionState{{targetCentre().x(), targetCentre().y()}, {0, 0}});
    const springs::SpringMotionState next =
        motionPhysics().nextState(start, {m_destinationPoint->x(), m_destinationPoint->y()});

    if (next.isSlowerThan(springs::kMoverRestVelocity)) {
        // At rest: the last step is not applied, the destination stays set.
        stopDisplayLink();
        return;
    }
    const QPointF centre(next.position.x, next.position.y);
    if (m_mode == Mode::moveWidget) {
        const QSize size = m_target->size();
        // Centre 100.3 with width 41 gives 79.8, so the left edge goes to 80.
        m_target->move(qRound(centre.x() - size.width() * 0.5), qRound(centre.y() - size.height() * 0.5));
    } else if (onPositionUpdate) {
        onPositionUpdate(centre);
    }
    // Stored unrounded, so the rounding to whole pixels above doesn't build up from step to step.
    m_currentMotionState = next;
}

bool SpringMotionMover::eventFilter(QObject* watched, QEvent* event)
{
    // A resize matters as well as a move, because it shifts the anchor's centre.
    if (watched == m_anchor && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
        followAnchorFrame();
    } else if (watched == m_target && m_movableByWindowBackground && isFollowing()) {
        // Stopping on the press keeps the spring from pulling against the drag; the release starts
        // it again from where the target was left.
        if (event->type() == QEvent::MouseButtonPress && m_ticker) {
            stopDisplayLink();
        } else if (event->type() == QEvent::MouseButtonRelease) {
            startDisplayLink();
        }
    }
    // The base filter returns false, so the watched widgets still receive their events.
    return QObject::eventFilter(watched, event);
}

} // namespace velm
