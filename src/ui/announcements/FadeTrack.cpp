/*
 * Works out one element's opacity from the state stored at its last change, so a fade turned round
 * midway goes on from its present value without a jump.
 */
#include "ui/announcements/FadeTrack.h"

#include <algorithm>

namespace velm {

void FadeTrack::setVisible(bool visible, double now, const Timing& timing)
{
    if (visible == m_visible)
        return;
    // Must come before the fields below change, because opacity() still reads the old fade from
    // them.
    m_from = opacity(now);
    m_visible = visible;
    m_start = now;
    m_timing = timing;
}

void FadeTrack::reset(bool visible)
{
    m_visible = visible;
    m_from = visible ? 1 : 0;
    m_timing = {};
}

double FadeTrack::opacity(double now) const
{
    const double target = m_visible ? 1 : 0;
    const double elapsed = now - m_start - m_timing.delay;
    if (elapsed < 0)
        return m_from;
    if (m_timing.duration <= 0 || elapsed >= m_timing.duration)
        return target;
    return m_from + (target - m_from) * m_timing.curve.valueForProgress(elapsed / m_timing.duration);
}

bool FadeTrack::isMoving(double now) const
{
    return now < m_start + m_timing.delay + m_timing.duration;
}

} // namespace velm
