#pragma once

#include <QCoroTask>
#include <QDateTime>

#include <functional>
#include <memory>

namespace velm {

/// A repeating job; it stops when the handle is destroyed.
class MeetingRepeatingTimer {
public:
    virtual ~MeetingRepeatingTimer() = default;
};

/// The one clock and timer source of the meeting controller: wall-clock
/// dates for buffer arrivals, uptime seconds for capture health, the repeating
/// flush, level and health ticks and the device-query time-out. Tests run all
/// of them in fake time. Main thread.
class MeetingScheduler {
public:
    virtual ~MeetingScheduler() = default;
    /// Wall-clock time, UTC. Any thread.
    virtual QDateTime now() const = 0;
    /// Monotonic seconds since some fixed moment. Any thread.
    virtual double uptime() const = 0;
    /// Runs `job` on the main thread every `seconds`, first after `seconds`.
    virtual std::unique_ptr<MeetingRepeatingTimer> repeat(double seconds, std::function<void()> job) = 0;
    /// Completes on the main thread after `seconds`.
    virtual QCoro::Task<> sleep(double seconds) = 0;
};

/// System time, the monotonic clock and Qt timers.
class SystemMeetingScheduler final : public MeetingScheduler {
public:
    QDateTime now() const override;
    double uptime() const override;
    std::unique_ptr<MeetingRepeatingTimer> repeat(double seconds, std::function<void()> job) override;
    QCoro::Task<> sleep(double seconds) override;
};

} // namespace velm
