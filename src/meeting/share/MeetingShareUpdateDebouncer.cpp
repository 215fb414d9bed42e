/*
 * Holds back work per id so that only the newest request in a burst runs. Scheduling cancels the
 * handle waiting under the same id and files a new one. When its timer fires, the entry leaves the
 * map first and the operation then starts as a detached task, out of reach of cancel.
 */
#include "meeting/share/MeetingShareUpdateDebouncer.h"

#include <QPointer>
#include <QTimer>

namespace velm {

namespace {

class TimerHandle final : public ShareDelayScheduler::Handle {
public:
    explicit TimerHandle(QTimer* timer) : m_timer(timer) {}
    ~TimerHandle() override { cancel(); }
    void cancel() override
    {
        if (m_timer) {
            m_timer->stop();
            m_timer->deleteLater();
        }
    }

private:
    // Turns null once Qt has deleted the timer, so a cancel after firing does nothing.
    QPointer<QTimer> m_timer;
};

class SystemScheduler final : public ShareDelayScheduler {
public:
    std::shared_ptr<Handle> schedule(double seconds, std::function<void()> work) override
    {
        auto* timer = new QTimer;
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, work = std::move(work)] {
            timer->deleteLater();
            work();
        });
        timer->start(int(seconds * 1000));
        return std::make_shared<TimerHandle>(timer);
    }
};

} // namespace

ShareDelayScheduler& ShareDelayScheduler::system()
{
    static SystemScheduler scheduler;
    return scheduler;
}

MeetingShareUpdateDebouncer::MeetingShareUpdateDebouncer(ShareDelayScheduler& scheduler) : m_scheduler(scheduler) {}

MeetingShareUpdateDebouncer::~MeetingShareUpdateDebouncer()
{
    // The waiting closures hold this, so none may fire after destruction.
    for (const auto& handle : std::as_const(m_pending))
        handle->cancel();
}

void MeetingShareUpdateDebouncer::schedule(const QUuid& id, Operation operation)
{
    cancel(id);
    // The handle is looked up again when the delay ends: a newer schedule
    // has replaced it by then, and this one was cancelled.
    auto handle = std::make_shared<std::weak_ptr<ShareDelayScheduler::Handle>>();
    // The closure is built before its own handle exists, so it carries a slot filled in below. The
    // slot is weak because a strong one would let the timer's closure own the handle that stops
    // the timer.
    auto scheduled = m_scheduler.schedule(kDelaySeconds, [this, id, handle, operation = std::move(operation)] {
        const auto current = m_pending.value(id);
        if (!current || current != handle->lock())
            return;
        m_pending.remove(id);
        // As a parameter, the operation is kept in the coroutine frame while the task is
        // suspended; a capture would end with this lambda.
        [](Operation operation) -> QCoro::Task<void> {
            QCoro::Task<void> running = operation();
            co_await std::move(running);
        }(operation);
    });
    *handle = scheduled;
    m_pending.insert(id, std::move(scheduled));
}

void MeetingShareUpdateDebouncer::cancel(const QUuid& id)
{
    if (const auto handle = m_pending.take(id))
        handle->cancel();
}

} // namespace velm
