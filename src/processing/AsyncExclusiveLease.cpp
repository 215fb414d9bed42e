#include "processing/AsyncExclusiveLease.h"

#include "processing/CancellationError.h"

#include <QMetaObject>
#include <QObject>

#include <algorithm>

namespace velm {

bool isCancellation(const std::exception_ptr& error)
{
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const CancellationError&) {
        return true;
    } catch (...) {
        return false;
    }
}

struct AsyncExclusiveLease::Waiter : std::enable_shared_from_this<AsyncExclusiveLease::Waiter> {
    explicit Waiter(ProcessingPriority priority) : priority(priority) {}
    const ProcessingPriority priority;
    // Guarded by the lease's lock.
    bool cancelled = false;
    Outcome outcome = Outcome::pending;
    std::coroutine_handle<> handle;
    QObject* context = nullptr; ///< Lives on the waiting thread; carries the resumption there.
};

struct AsyncExclusiveLease::Canceller {
    AsyncExclusiveLease* lease;
    std::shared_ptr<Waiter> waiter;
    void operator()() const { lease->cancel(waiter); }
};

// Holds only plain pointers: this compiler may copy or destroy a temporary
// awaiter more than once, so everything it points to lives in the caller's frame.
struct AsyncExclusiveLease::Awaiter {
    AsyncExclusiveLease* lease;
    Waiter* waiter;
    const std::stop_token* stop;

    bool await_ready() const noexcept { return false; }
    bool await_suspend(std::coroutine_handle<> handle) const
    {
        std::lock_guard lock(lease->m_lock);
        if (waiter->cancelled || stop->stop_requested()) {
            waiter->outcome = Outcome::cancelled;
            return false;
        }
        if (lease->m_isHeld) {
            waiter->handle = handle;
            waiter->context = new QObject();
            lease->m_waiters.push_back(waiter->shared_from_this());
            return true;
        }
        lease->m_isHeld = true;
        waiter->outcome = Outcome::granted;
        return false;
    }
    void await_resume() const noexcept {}
};

AsyncExclusiveLease::~AsyncExclusiveLease()
{
    for (const auto& waiter : m_waiters)
        delete waiter->context;
}

QCoro::Task<> AsyncExclusiveLease::acquire(ProcessingPriority priority, std::stop_token stop)
{
    auto waiter = std::make_shared<Waiter>(priority);
    // Runs the handler at once when the stop was requested before this point.
    std::optional<std::stop_callback<Canceller>> onStop;
    onStop.emplace(stop, Canceller{this, waiter});
    co_await Awaiter{this, waiter.get(), &stop};
    onStop.reset(); // waits for a handler running on another thread
    Outcome outcome;
    {
        std::lock_guard lock(m_lock);
        outcome = waiter->outcome;
    }
    if (outcome == Outcome::cancelled)
        throw CancellationError();
    if (stop.stop_requested()) {
        // Handed the lease after the stop: pass it straight on.
        release();
        throw CancellationError();
    }
}

void AsyncExclusiveLease::resume(const std::shared_ptr<Waiter>& waiter)
{
    QObject* context = waiter->context;
    const std::coroutine_handle<> handle = waiter->handle;
    QMetaObject::invokeMethod(
        context,
        [context, handle] {
            context->deleteLater();
            handle.resume();
        },
        Qt::QueuedConnection);
}

void AsyncExclusiveLease::cancel(const std::shared_ptr<Waiter>& waiter)
{
    std::shared_ptr<Waiter> removed;
    {
        std::lock_guard lock(m_lock);
        waiter->cancelled = true;
        const auto found = std::find(m_waiters.begin(), m_waiters.end(), waiter);
        if (found == m_waiters.end())
            return;
        removed = *found;
        m_waiters.erase(found);
        // The outcome is written under the lock; the resumption is posted after it.
        removed->outcome = Outcome::cancelled;
    }
    resume(removed);
}

void AsyncExclusiveLease::release()
{
    std::shared_ptr<Waiter> chosen;
    {
        std::lock_guard lock(m_lock);
        if (m_waiters.empty()) {
            m_isHeld = false;
            return;
        }
        auto best = m_waiters.begin();
        for (auto it = m_waiters.begin(); it != m_waiters.end(); ++it) {
            if (int((*it)->priority) > int((*best)->priority))
                best = it;
        }
        chosen = *best;
        m_waiters.erase(best);
        chosen->outcome = Outcome::granted;
    }
    resume(chosen);
}

bool AsyncExclusiveLease::hasWaiterAbove(ProcessingPriority priority) const
{
    std::lock_guard lock(m_lock);
    return std::any_of(m_waiters.begin(), m_waiters.end(),
                       [priority](const auto& waiter) { return int(waiter->priority) > int(priority); });
}

bool AsyncExclusiveLease::isHeld() const
{
    std::lock_guard lock(m_lock);
    return m_isHeld;
}

int AsyncExclusiveLease::waiterCount() const
{
    std::lock_guard lock(m_lock);
    return int(m_waiters.size());
}

} // namespace velm
