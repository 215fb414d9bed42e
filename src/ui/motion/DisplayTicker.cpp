#include "ui/motion/DisplayTicker.h"

#include "ui/motion/ScreenRefreshRate.h"
#include "ui/motion/WindowPresence.h"

#include <QWidget>

#include <algorithm>

namespace velm {

DisplayTicker::DisplayTicker(std::function<void()> onTick, QObject* parent)
    : QAbstractAnimation(parent), m_onTick(std::move(onTick))
{
}

DisplayTicker::~DisplayTicker() = default;

void DisplayTicker::begin()
{
    m_wanted = true;
    if (m_presence && !m_presence->isPresent())
        return; // the window's return starts it
    if (state() == Running)
        return;
    // start() sets the time to 0 at once; that is not a display frame.
    m_starting = true;
    m_lastTick = -1;
    start();
    m_starting = false;
}

void DisplayTicker::cancel()
{
    m_wanted = false;
    stop();
}

void DisplayTicker::setRateLimit(double perSecond)
{
    m_rateLimit = perSecond > 0 ? perSecond : 0;
}

void DisplayTicker::followWindowOf(QWidget* widget)
{
    delete m_presence;
    m_presence = nullptr;
    m_followed = widget;
    if (!widget)
        return;
    m_presence = new WindowPresence(*widget, this);
    connect(m_presence, &WindowPresence::presentChanged, this, &DisplayTicker::windowPresenceChanged);
    windowPresenceChanged(m_presence->isPresent());
}

void DisplayTicker::windowPresenceChanged(bool present)
{
    if (present) {
        if (m_wanted)
            begin();
    } else if (state() == Running) {
        m_pausing = true;
        stop();
        m_pausing = false;
    }
}

double DisplayTicker::effectiveRateLimit() const
{
    if (!m_followed)
        return m_rateLimit;
    const double screenRate = refreshRateOf(*m_followed);
    return m_rateLimit > 0 ? std::min(m_rateLimit, screenRate) : screenRate;
}

void DisplayTicker::updateState(State newState, State oldState)
{
    QAbstractAnimation::updateState(newState, oldState);
    // A stop from outside ends the run; one for a hidden window keeps it asked for.
    if (newState == Stopped && !m_pausing)
        m_wanted = false;
}

void DisplayTicker::updateCurrentTime(int currentTime)
{
    if (m_starting || !m_onTick)
        return;
    const double limit = effectiveRateLimit();
    if (limit > 0 && m_lastTick >= 0) {
        // A fifth of the interval early still counts: the timer's 16 ms
        // ticks must all pass a 60 Hz limit, every second one a 30 Hz one.
        const double interval = 1000.0 / limit;
        if (currentTime - m_lastTick < 0.8 * interval)
            return;
    }
    m_lastTick = currentTime;
    m_onTick();
}

} // namespace velm
