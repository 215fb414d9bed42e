/*
 * Runs jobs one after another: enqueue adds to the pending list, startNextIfIdle picks one and
 * posts run to the queue's thread, and run ends in finish, which frees the slot and picks the
 * next. The pending list and m_running are guarded by the lock. m_currentJob and m_pendingCount
 * are copies that publish updates on the queue's thread, so they can lag behind a little.
 */
#include "processing/ProcessingQueue.h"

#include "processing/CancellationError.h"
#include "util/CrashReporter.h"
#include "util/Error.h"
#include "util/Logger.h"

#include <QPointer>

namespace velm {

ProcessingQueue::ProcessingQueue(QObject* parent) : QObject(parent) {}

ProcessingQueue::~ProcessingQueue() = default;

void ProcessingQueue::enqueue(std::shared_ptr<ProcessingJob> job)
{
    if (!job)
        return;
    std::lock_guard lock(m_lock);
    if (!job->markEnqueued())
        return;
    m_pending.append(std::move(job));
    // Picking comes before publishing, so a job that reaches an idle queue is announced as current
    // with a pending count of 0.
    startNextIfIdle();
    publish();
}

void ProcessingQueue::startNextIfIdle()
{
    if (m_running || m_pending.isEmpty())
        return;
    qsizetype best = 0;
    for (qsizetype i = 1; i < m_pending.size(); ++i) {
        // The strict comparison keeps the earliest of equals: for the values 0, 1, 1 index 1 is
        // taken.
        if (int(m_pending[i]->priority()) > int(m_pending[best]->priority()))
            best = i;
    }
    // The slot is filled here, before the job has begun, so an enqueue in the meantime cannot
    // start a second one.
    m_running = m_pending.takeAt(best);
    // The job's coroutine starts on the queue's thread, whichever thread enqueued it.
    QMetaObject::invokeMethod(
        this, [this, job = m_running] { run(job); }, Qt::QueuedConnection);
}

void ProcessingQueue::publish()
{
    // Copied while the lock is held, because the posted call runs later without it. Posting under
    // the lock also keeps the updates in the order of the changes.
    const auto running = m_running;
    const int pending = int(m_pending.size());
    QPointer<ProcessingQueue> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, running, pending] {
            if (!self)
                return;
            if (self->m_currentJob != running) {
                // The signals go out without the lock, so a connected slot may call enqueue; the
                // mutex is not recursive.
                self->m_currentJob = running;
                emit self->currentJobChanged();
            }
            if (self->m_pendingCount != pending) {
                self->m_pendingCount = pending;
                emit self->pendingCountChanged();
            }
        },
        Qt::QueuedConnection);
}

void ProcessingQueue::finish(const std::shared_ptr<ProcessingJob>& job)
{
    std::lock_guard lock(m_lock);
    if (m_running != job)
        return;
    m_running.reset();
    startNextIfIdle();
    publish();
}

QCoro::Task<> ProcessingQueue::run(std::shared_ptr<ProcessingJob> job)
{
    // A job can outlive its queue: destroyed while the job waits, the queue
    // is not touched when the job ends.
    const QPointer<ProcessingQueue> self(this);
    std::exception_ptr failure;
    job->setPhase(ProcessingJob::Phase::running);
    try {
        QCoro::Task<> operating = job->m_operation();
        co_await operating;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        job->setPhase(ProcessingJob::Phase::completed);
    } else if (isCancellation(failure)) {
        // A cancelled job is an outcome of its own and is neither logged nor reported as an error.
        job->setPhase(ProcessingJob::Phase::cancelled);
    } else {
        job->setPhase(ProcessingJob::Phase::failed);
        try {
            // An exception_ptr gives no access to its contents, so it is thrown again to reach the
            // message.
            std::rethrow_exception(failure);
        } catch (const std::exception& error) {
            logErrorMessage(QStringLiteral("Processing job '") + job->label() + QStringLiteral("' failed: ") +
                            localizedDescriptionOf(error));
            crashReporter().captureError(error);
        } catch (...) {
            logErrorMessage(QStringLiteral("Processing job '") + job->label() +
                            QStringLiteral("' failed: unknown error"));
        }
    }
    if (self)
        finish(job);
}

} // namespace velm
