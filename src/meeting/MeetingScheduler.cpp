/*
 * Backs the scheduler with the system clocks, a coroutine sleep, and one QTimer per repeating job
 * that lives inside the handle, so destroying the handle ends the ticks.
 */
#include "meeting/MeetingScheduler.h"

#include <QCoroTimer>
#include <QTimer>

#include <algorithm>
#include <chrono>

namespace velm {

namespace {

class QtRepeatingTimer final : public MeetingRepeatingTimer {
public:
    QtRepeatingTimer(double seconds, std::function<void()> job)
    {
        // Ticks of a second or more (capture health, held writes) need no
        // precision: on whole seconds they share the main thread's wakes.
        m_timer.setTimerType(seconds >= 1 ? Qt::VeryCoarseTimer : Qt::PreciseTimer);
        // Fractions of a millisecond are cut off: 0.25 s gives 250, but anything below 0.001 s
        // gives 0, which fires on every pass of the event loop.
        m_timer.setInterval(int(seconds * 1000));
        QObject::connect(&m_timer, &QTimer::timeout, [job = std::move(job)] { job(); });
        m_timer.start();
    }

private:
    QTimer m_timer;
};

} // namespace

QDateTime SystemMeetingScheduler::now() const
{
    return QDateTime::currentDateTimeUtc();
}

double SystemMeetingScheduler::uptime() const
{
    // Only the difference between two readings has a meaning; setting the wall clock does not
    // disturb it.
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::unique_ptr<MeetingRepeatingTimer> SystemMeetingScheduler::repeat(double seconds, std::function<void()> job)
{
    return std::make_unique<QtRepeatingTimer>(seconds, std::move(job));
}

QCoro::Task<> SystemMeetingScheduler::sleep(double seconds)
{
    // A negative wait counts as zero.
    const auto milliseconds = std::chrono::milliseconds(qint64(std::max(0.0, seconds) * 1000.0));
    auto slept = QCoro::sleepFor(milliseconds);
    co_await slept;
}

} // namespace velm
