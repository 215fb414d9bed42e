#include "vocabulary/QtCaptureClock.h"

namespace velm {

QtCaptureClock::QtCaptureClock(QObject* parent) : QObject(parent)
{
    m_elapsed.start();
    connect(&m_repeating, &QTimer::timeout, this, [this] {
        if (auto tick = m_tick)
            tick();
    });
}

void QtCaptureClock::startRepeating(int intervalMilliseconds, std::function<void()> tick)
{
    m_tick = std::move(tick);
    m_repeating.start(intervalMilliseconds);
}

void QtCaptureClock::stopRepeating()
{
    m_repeating.stop();
    m_tick = nullptr;
}

void QtCaptureClock::callAfter(int delayMilliseconds, std::function<void()> action)
{
    // Not cancelled by a session's end: the action checks which session it belongs to.
    QTimer::singleShot(delayMilliseconds, this, std::move(action));
}

} // namespace velm
