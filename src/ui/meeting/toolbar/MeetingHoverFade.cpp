/*
 * Derives a fade from the time the pointer left, while a timer asks the owner to repaint.
 * setHovered starts or cancels the fade, and value() works out the strength on each read.
 */
#include "ui/meeting/toolbar/MeetingHoverFade.h"

#include "ui/meeting/MeetingStyle.h"
#include "ui/motion/MotionClock.h"
#include "ui/motion/ReducedMotion.h"

namespace velm {

MeetingHoverFade::MeetingHoverFade(QObject* parent, std::function<double()> clock)
    : QObject(parent), m_clock(std::move(clock))
{
    m_frames.setInterval(16);
    connect(&m_frames, &QTimer::timeout, this, [this] {
        // The tick that finds the fade over still emits, so a repaint at exactly 0 follows.
        if (!isFading())
            m_frames.stop();
        emit changed();
    });
}

double MeetingHoverFade::now() const
{
    return m_clock ? m_clock() : motionClockNow();
}

void MeetingHoverFade::setHovered(bool hovered)
{
    if (hovered == m_hovered)
        return;
    m_hovered = hovered;
    // Entering shows the emphasis at once; only leaving fades.
    if (!hovered && !ReducedMotion::shared().isOn()) {
        m_leftAt = now();
        m_frames.start();
    } else {
        m_leftAt = -1;
        m_frames.stop();
    }
    emit changed();
}

bool MeetingHoverFade::isFading() const
{
    if (m_hovered || m_leftAt < 0)
        return false;
    return now() - m_leftAt < MeetingStyle::hoverAnimation().durationMs / 1000.0;
}

qreal MeetingHoverFade::value() const
{
    if (m_hovered)
        return 1;
    if (!isFading())
        return 0;
    const MeetingStyle::Curve curve = MeetingStyle::hoverAnimation();
    const double t = (now() - m_leftAt) / (curve.durationMs / 1000.0);
    // The curve runs from 0 to 1 and the emphasis the other way: 0.08 s into a 0.16 s fade,
    // progress is 0.5 and the result is 1 minus the curve there.
    return 1 - curve.curve.valueForProgress(t);
}

} // namespace velm
