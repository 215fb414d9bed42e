#pragma once

#include <QCoroTask>
#include <QHash>
#include <QUuid>

#include <functional>
#include <memory>

namespace velm {

/// Runs work after a delay unless cancelled; a seam so tests move time themselves.
class ShareDelayScheduler {
public:
    class Handle {
    public:
        virtual ~Handle() = default;
        virtual void cancel() = 0;
    };
    virtual ~ShareDelayScheduler() = default;
    virtual std::shared_ptr<Handle> schedule(double seconds, std::function<void()> work) = 0;

    /// Precise single-shot timers on the main thread's event loop.
    static ShareDelayScheduler& system();
};

/// Coalesces bursts of content updates per share link: the operation of the
/// last schedule within the delay runs once, the delay after it. An
/// operation that has started is no longer pending and is never cancelled.
/// Main thread only.
class MeetingShareUpdateDebouncer {
public:
    static constexpr double kDelaySeconds = 0.8;
    using Operation = std::function<QCoro::Task<void>()>;

    explicit MeetingShareUpdateDebouncer(ShareDelayScheduler& scheduler = ShareDelayScheduler::system());
    ~MeetingShareUpdateDebouncer();
    MeetingShareUpdateDebouncer(const MeetingShareUpdateDebouncer&) = delete;
    MeetingShareUpdateDebouncer& operator=(const MeetingShareUpdateDebouncer&) = delete;

    void schedule(const QUuid& id, Operation operation);
    /// Drops the waiting operation of `id`, if any.
    void cancel(const QUuid& id);
    bool isPending(const QUuid& id) const { return m_pending.contains(id); }

private:
    ShareDelayScheduler& m_scheduler;
    QHash<QUuid, std::shared_ptr<ShareDelayScheduler::Handle>> m_pending;
};

} // namespace velm
