/*
 * Gives the hot-key handlers real time: the current wall clock time, and a sleep that suspends the
 * calling coroutine on a single-shot timer.
 */
#include "app/HotKeyEnvironment.h"

#include <QCoroTimer>
#include <QDateTime>
#include <QTimer>

#include <chrono>

namespace velm {

qint64 SystemHotKeyClock::nowMs() const
{
    return QDateTime::currentMSecsSinceEpoch();
}

QCoro::Task<void> SystemHotKeyClock::sleep(int milliseconds)
{
    // QTimer runs on the monotonic clock.
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(std::chrono::milliseconds(milliseconds));
    co_await timer;
}

} // namespace velm
