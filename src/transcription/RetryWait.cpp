/*
 * Waits between attempts in short steps so that a stop request can end the wait early, and formats
 * wait lengths for the log.
 */
#include "transcription/RetryWait.h"

#include <QCoroTimer>
#include <QElapsedTimer>

#include <chrono>
#include <cmath>

namespace velm {

QCoro::Task<void> sleepUnlessStopped(double seconds, std::stop_token stop)
{
    QElapsedTimer clock;
    clock.start();
    const qint64 total = qint64(std::max(0.0, seconds) * 1000.0);
    while (clock.elapsed() < total) {
        if (stop.stop_requested())
            throw CancellationError();
        // The last step is cut to the time left: 50 ms is slept as about 20, 20 and 10.
        co_await QCoro::sleepFor(std::chrono::milliseconds(std::min<qint64>(20, total - clock.elapsed())));
    }
    // Also reached by a zero or negative wait, which skips the loop.
    if (stop.stop_requested())
        throw CancellationError();
}

QString waitText(double seconds)
{
    if (seconds == std::floor(seconds))
        return QString::number(seconds, 'f', 1);
    return QString::number(seconds);
}

} // namespace velm
