#pragma once

#include "catalog/RunnerLeases.h"

#include <QCoroTask>

#include <coroutine>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>

class QObject;

namespace velm {

/// One runner's exclusive lease. Waiters are served highest priority first,
/// then in arrival order; the lease passes from holder to waiter without ever
/// becoming free. Any thread; a waiter resumes on the thread it waited on,
/// which needs a Qt event loop.
class AsyncExclusiveLease {
public:
    AsyncExclusiveLease() = default;
    AsyncExclusiveLease(const AsyncExclusiveLease&) = delete;
    AsyncExclusiveLease& operator=(const AsyncExclusiveLease&) = delete;
    ~AsyncExclusiveLease();

    /// Returns once the caller holds the lease. Throws CancellationError, and
    /// holds nothing, when `stop` is requested before the caller runs again.
    QCoro::Task<> acquire(ProcessingPriority priority, std::stop_token stop = {});
    /// Called by the holder only: hands the lease to the best waiter or frees it.
    void release();
    /// True when some waiter has a priority strictly above `priority`.
    bool hasWaiterAbove(ProcessingPriority priority) const;
    bool isHeld() const;
    int waiterCount() const;

private:
    struct Waiter;
    struct Awaiter;
    struct Canceller;
    enum class Outcome { pending, granted, cancelled };

    /// Posts the waiter's resumption to its thread; its outcome is already set.
    static void resume(const std::shared_ptr<Waiter>& waiter);
    void cancel(const std::shared_ptr<Waiter>& waiter);

    mutable std::mutex m_lock;
    bool m_isHeld = false;
    std::deque<std::shared_ptr<Waiter>> m_waiters;
};

} // namespace velm
