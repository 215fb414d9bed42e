/*
 * Wraps a DisplayTicker as a switchable frame signal: setRunning() starts or stops it, its
 * callback becomes tick(), and now() reads the injected source.
 */
#include "ui/meeting/share/ShareFrameClock.h"

#include "ui/motion/DisplayTicker.h"

namespace velm {

ShareFrameClock::ShareFrameClock(Source now, QObject* parent)
    : QObject(parent), m_now(std::move(now)), m_ticker(new DisplayTicker([this] { emit tick(); }, this))
{
}

QDateTime ShareFrameClock::now() const
{
    return m_now ? m_now() : QDateTime::currentDateTimeUtc();
}

void ShareFrameClock::setRunning(bool running)
{
    // Running state is read from the ticker itself, so no second flag can drift from it.
    if (running == isRunning())
        return;
    if (running)
        m_ticker->begin();
    else
        m_ticker->stop();
}

bool ShareFrameClock::isRunning() const
{
    return m_ticker->state() == QAbstractAnimation::Running;
}

} // namespace velm
