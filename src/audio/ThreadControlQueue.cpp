/*
 * Runs control work in order on an event loop, either on a thread of its own or on the thread that
 * made the queue. In both classes a context object decides where work runs: posts and timers are
 * addressed to it and execute on its thread. Delayed work returns a handle whose flag is checked
 * when the timer fires. Blocking work goes to the global thread pool instead and has no order
 * relative to the queue.
 */
#include "ThreadControlQueue.h"

#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <ctime>
#include <future>

namespace velm {

namespace {

class CancellableWork final : public MuffleControlQueue::Pending {
public:
    // Sets a flag and leaves the timer running, so the work's captures live on until it fires. The
    // flag is atomic because cancelling may happen on a different thread from the check.
    void cancel() override { cancelled = true; }
    std::atomic<bool> cancelled{false};
};

} // namespace

ThreadControlQueue::ThreadControlQueue(const QString& name)
{
    m_thread.setObjectName(name);
    m_context = new QObject;
    // Moving the context is what makes queued calls run on m_thread; it has to happen before the
    // first post.
    m_context->moveToThread(&m_thread);
    m_thread.start();
}

ThreadControlQueue::~ThreadControlQueue()
{
    // Work already posted must run before quit ends the event loop; timers not yet due are
    // dropped.
    waitUntilIdle();
    m_thread.quit();
    m_thread.wait();
    delete m_context; // its thread has ended: no event of it can run any more
}

double ThreadControlQueue::now()
{
    timespec time{};
    clock_gettime(CLOCK_MONOTONIC, &time);
    return double(time.tv_sec) + double(time.tv_nsec) / 1e9;
}

void ThreadControlQueue::post(std::function<void()> work)
{
    QMetaObject::invokeMethod(m_context, std::move(work), Qt::QueuedConnection);
}

std::shared_ptr<MuffleControlQueue::Pending> ThreadControlQueue::after(double seconds, std::function<void()> work)
{
    auto pending = std::make_shared<CancellableWork>();
    // Negative delays become 0 and fractions of a millisecond are cut off: 0.0015 s gives 1 ms.
    const auto milliseconds = int(std::max(0.0, seconds) * 1000);
    QObject* context = m_context;
    // Timers start on the queue's own thread.
    post([context, milliseconds, pending, work = std::move(work)]() mutable {
        QTimer::singleShot(milliseconds, Qt::PreciseTimer, context, [pending, work = std::move(work)] {
            if (!pending->cancelled)
                work();
        });
    });
    return pending;
}

void ThreadControlQueue::runElsewhere(std::function<void()> work)
{
    QThreadPool::globalInstance()->start(std::move(work));
}

void ThreadControlQueue::runAndWait(const std::function<void()>& work)
{
    // Waiting on the queue's own thread would deadlock, and a stopped thread would never reach the
    // work, so both cases run it directly.
    if (QThread::currentThread() == &m_thread || !m_thread.isRunning()) {
        work();
        return;
    }
    std::promise<void> done;
    // Capturing by reference is sound because the caller's frame stays blocked until set_value.
    post([&done, &work] {
        work();
        done.set_value();
    });
    done.get_future().wait();
}

void ThreadControlQueue::waitUntilIdle()
{
    runAndWait([] {});
}

EventLoopControlQueue::EventLoopControlQueue() = default;
EventLoopControlQueue::~EventLoopControlQueue() = default;

double EventLoopControlQueue::now()
{
    timespec time{};
    clock_gettime(CLOCK_MONOTONIC, &time);
    return double(time.tv_sec) + double(time.tv_nsec) / 1e9;
}

void EventLoopControlQueue::post(std::function<void()> work)
{
    // A queued call never runs inside post itself, even when posted from the same thread.
    QMetaObject::invokeMethod(&m_context, std::move(work), Qt::QueuedConnection);
}

std::shared_ptr<MuffleControlQueue::Pending> EventLoopControlQueue::after(double seconds, std::function<void()> work)
{
    auto pending = std::make_shared<CancellableWork>();
    // m_context is also the timer's context, so destroying the queue drops timers that have not
    // fired.
    QTimer::singleShot(int(std::max(0.0, seconds) * 1000), Qt::PreciseTimer, &m_context,
                       [pending, work = std::move(work)] {
                           if (!pending->cancelled)
                               work();
                       });
    return pending;
}

void EventLoopControlQueue::runElsewhere(std::function<void()> work)
{
    QThreadPool::globalInstance()->start(std::move(work));
}

} // namespace velm
