/*
 * Computes an eased number from the clock each time it is read, so no intermediate value is
 * stored. The timer only prompts the owner to read again through changed.
 */
#include "ui/meeting/toolbar/MeetingEasedValue.h"

#include "ui/motion/MotionClock.h"
#include "ui/motion/ReducedMotion.h"

namespace velm {

MeetingEasedValue::MeetingEasedValue(qreal initial, int durationMs, QEasingCurve curve, QObject* parent,
                                     std::function<double()> clock)
    : QObject(parent), m_durationMs(durationMs), m_curve(std::move(curve)), m_clock(std::move(clock)), m_from(initial),
      m_target(initial)
{
    m_frames.setInterval(16);
    connect(&m_frames, &QTimer::timeout, this, [this] {
        // The last tick stops the timer but still emits, so the owner gets to draw the exact
        // target.
        if (!isMoving())
            m_frames.stop();
        emit changed();
    });
}

double MeetingEasedValue::now() const
{
    return m_clock ? m_clock() : motionClockNow();
}

void MeetingEasedValue::setTarget(qreal target)
{
    if (target == m_target)
        return;
    // Read before m_target changes, because value() depends on it: a move from 0 to 1 caught at
    // 0.6 restarts from 0.6.
    const qreal current = value();
    m_target = target;
    if (ReducedMotion::shared().isOn() || m_durationMs <= 0) {
        m_from = target;
        m_startedAt = -1;
        m_frames.stop();
    } else {
        m_from = current;
        m_startedAt = now();
        m_frames.start();
    }
    emit changed();
}

bool MeetingEasedValue::isMoving() const
{
    // A negative start means no move is running. The strict comparison keeps progress below 1.
    return m_startedAt >= 0 && now() - m_startedAt < m_durationMs / 1000.0;
}

qreal MeetingEasedValue::value() const
{
    if (!isMoving())
        return m_target;
    const double t = (now() - m_startedAt) / (m_durationMs / 1000.0);
    return m_from + (m_target - m_from) * m_curve.valueForProgress(t);
}

} // namespace velm
