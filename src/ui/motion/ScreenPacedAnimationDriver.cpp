#include "ui/motion/ScreenPacedAnimationDriver.h"

#include "ui/motion/ScreenRefreshRate.h"

#include <QGuiApplication>
#include <QTimerEvent>

#include <algorithm>
#include <cmath>

namespace velm {

ScreenPacedAnimationDriver::ScreenPacedAnimationDriver(std::function<double()> rate, QObject* parent)
    : QAnimationDriver(parent), m_rate(std::move(rate))
{
}

double ScreenPacedAnimationDriver::framesPerSecond() const
{
    const double rate = m_rate ? m_rate() : refreshRateOf(QGuiApplication::primaryScreen());
    return std::clamp(rate > 1 ? rate : kMostFramesPerSecond, 1.0, kMostFramesPerSecond);
}

void ScreenPacedAnimationDriver::start()
{
    QAnimationDriver::start();
    m_clock.start();
    m_nextFrameMs = 0;
    scheduleNextFrame();
}

void ScreenPacedAnimationDriver::stop()
{
    m_frame.stop();
    QAnimationDriver::stop();
}

void ScreenPacedAnimationDriver::scheduleNextFrame()
{
    const double interval = 1000.0 / framesPerSecond();
    const double now = double(m_clock.nsecsElapsed()) / 1e6;
    // The next frame boundary at least half a frame away: a late frame
    // skips a boundary rather than bunching two frames together.
    m_nextFrameMs += interval;
    while (m_nextFrameMs - now < 0.5 * interval)
        m_nextFrameMs += interval;
    m_frame.start(std::max(1, int(std::ceil(m_nextFrameMs - now))), Qt::PreciseTimer, this);
}

void ScreenPacedAnimationDriver::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_frame.timerId()) {
        QAnimationDriver::timerEvent(event);
        return;
    }
    m_frame.stop();
    advance();
    // advance() may have stopped the driver (the last animation ended).
    if (isRunning())
        scheduleNextFrame();
}

} // namespace velm
