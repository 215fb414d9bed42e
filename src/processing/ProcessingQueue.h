#pragma once

#include "processing/ProcessingJob.h"

#include <QList>
#include <QObject>

#include <memory>
#include <mutex>

namespace velm {

/// Runs labelled jobs one at a time: the waiting job of highest priority
/// first, equals in the order they came. A job's failure never stops the
/// queue. Jobs run on the queue's thread (the main thread); a deferrable and
/// an interactive job differ only in the order they are chosen.
class ProcessingQueue : public QObject {
    Q_OBJECT
    Q_PROPERTY(int pendingCount READ pendingCount NOTIFY pendingCountChanged)

public:
    explicit ProcessingQueue(QObject* parent = nullptr);
    ~ProcessingQueue() override;

    /// Accepts the job (a job is run at most once, however often it is
    /// enqueued) and returns at once. Any thread; non-blocking.
    void enqueue(std::shared_ptr<ProcessingJob> job);

    /// As last published. Main thread only.
    std::shared_ptr<ProcessingJob> currentJob() const { return m_currentJob; }
    int pendingCount() const { return m_pendingCount; }

signals:
    void currentJobChanged();
    void pendingCountChanged();

private:
    void startNextIfIdle(); // m_lock held
    void publish();         // m_lock held
    void finish(const std::shared_ptr<ProcessingJob>& job);
    QCoro::Task<> run(std::shared_ptr<ProcessingJob> job);

    std::mutex m_lock;
    QList<std::shared_ptr<ProcessingJob>> m_pending;
    std::shared_ptr<ProcessingJob> m_running;

    std::shared_ptr<ProcessingJob> m_currentJob;
    int m_pendingCount = 0;
};

} // namespace velm
