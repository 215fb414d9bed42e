#include "ui/motion/DisplayTicker.h"

namespace velm {

DisplayTicker::DisplayTicker(std::function<void()> onTick, QObject* parent)
    : QAbstractAnimation(parent), m_onTick(std::move(onTick))
{
}

void DisplayTicker::begin()
{
    // start() sets the time to 0 at once; that is not a display frame.
    m_starting = true;
    m_lastTick = -1;
    start();
    m_starting = false;
}

void DisplayTicker::setRateLimit(double perSecond)
{
    m_rateLimit = perSecond > 0 ? perSecond : 0;
}

void DisplayTicker::updateCurrentTime(int currentTime)
{
    if (m_starting || !m_onTick)
        return;
    if (m_rateLimit > 0 && m_lastTick >= 0) {
        // A fifth of the interval early still counts: the timer's 16 ms
        // ticks must all pass a 60 Hz limit, every second one a 30 Hz one.
        const double interval = 1000.0 / m_rateLimit;
        if (currentTime - m_lastTick < 0.8 * interval)
            return;
    }
    m_lastTick = currentTime;
    m_onTick();
}

} // namespace velm
