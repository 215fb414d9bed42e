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
    start();
    m_starting = false;
}

void DisplayTicker::updateCurrentTime(int)
{
    if (!m_starting && m_onTick)
        m_onTick();
}

} // namespace velm
