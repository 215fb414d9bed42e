/*
 * Shares one display ticker among a set of holders and passes each tick on as a frame stamped with
 * the current time. Acquiring, releasing and the death of a holder all change the set and then go
 * through one comparison, which starts or stops the ticker.
 */
#include "ui/tour/scenes/TourFrameClock.h"

#include "ui/motion/DisplayTicker.h"
#include "ui/motion/MotionClock.h"

namespace velm {

TourFrameClock::TourFrameClock(QObject* parent)
    : QObject(parent), m_ticker(new DisplayTicker([this] { deliverFrame(); }, this))
{
}

TourFrameClock::~TourFrameClock()
{
    // Holders may outlive the clock, so their links to it are cut while the set still exists.
    for (const QObject* holder : std::as_const(m_holders))
        disconnect(holder, &QObject::destroyed, this, nullptr);
}

void TourFrameClock::setTimeSource(TimeSource source)
{
    m_source = std::move(source);
}

double TourFrameClock::now() const
{
    return m_source ? m_source() : motionClockNow();
}

void TourFrameClock::acquire(QObject* holder)
{
    if (!holder || m_holders.contains(holder))
        return;
    // Read before the set changes, because updateTicker needs the state on both sides of the
    // change.
    const bool wasRunning = isRunning();
    m_holders.insert(holder);
    connect(holder, &QObject::destroyed, this, [this](QObject* gone) { holderDestroyed(gone); });
    updateTicker(wasRunning);
}

void TourFrameClock::release(QObject* holder)
{
    if (!holder || !m_holders.contains(holder))
        return;
    const bool wasRunning = isRunning();
    m_holders.remove(holder);
    disconnect(holder, &QObject::destroyed, this, nullptr);
    updateTicker(wasRunning);
}

void TourFrameClock::holderDestroyed(QObject* holder)
{
    const bool wasRunning = isRunning();
    // The holder is already being destroyed here: its address serves as a key and must not be
    // dereferenced.
    m_holders.remove(holder);
    updateTicker(wasRunning);
}

void TourFrameClock::updateTicker(bool wasRunning)
{
    const bool running = isRunning();
    // Going from one holder to two, or back to one, changes nothing; only 0 to 1 and 1 to 0 pass.
    if (running == wasRunning)
        return;
    if (running)
        m_ticker->begin();
    else
        m_ticker->stop();
    emit runningChanged(running);
}

void TourFrameClock::deliverFrame()
{
    if (!isRunning())
        return;
    // Counted before the signal, so a slot that reads frameCount() finds its own frame included.
    ++m_frameCount;
    emit frame(now());
}

} // namespace velm
