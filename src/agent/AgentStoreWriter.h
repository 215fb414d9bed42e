#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

namespace QCoro {
template <typename T> class Task;
}

namespace velm {

class SerialExecutor;

/// Writes one of the companion's stores (sessions.json, message-queue.json)
/// on a thread of its own, so that an update never waits for the disk on the
/// main thread. Changes run on that thread in the order given; the file is
/// written once after the changes queued so far, however many there were.
/// Constructed and fed on one thread; the render and the changes run on the
/// writer's.
class AgentStoreWriter {
public:
    using Render = std::function<QByteArray()>;

    /// `path` empty: nothing is ever written (the folder was refused).
    AgentStoreWriter(QString path, Render render);
    /// Runs the changes and the write already queued, then ends.
    ~AgentStoreWriter();
    AgentStoreWriter(const AgentStoreWriter&) = delete;
    AgentStoreWriter& operator=(const AgentStoreWriter&) = delete;

    const QString& path() const { return m_path; }
    /// Queues `job` on the writer's thread and a write of the store after it.
    void change(std::function<void()> job);
    /// Completes once every change queued so far is written.
    QCoro::Task<void> written();
    /// Returns once every queued change is written, running the calling
    /// thread's events meanwhile rather than blocking it (tests, benchmarks).
    void waitForWrites();
    /// Called on the writer's thread right before each write with the bytes
    /// about to be written (tests).
    void setWriteObserver(std::function<void(const QByteArray&)> observer) { m_observer = std::move(observer); }

private:
    void flush();

    QString m_path;
    Render m_render;
    std::function<void(const QByteArray&)> m_observer;
    bool m_flushQueued = false; ///< Touched on the writer's thread only.
    std::unique_ptr<SerialExecutor> m_executor;
    /// The same executor, for the jobs: they may run while the destructor drains it.
    SerialExecutor* m_strand = nullptr;
};

/// Writes `bytes` to `path` whole: a new file of mode 0600 beside it (never
/// through a link), synced, then renamed over the target. False with the reason.
bool writePrivateFileWhole(const QString& path, const QByteArray& bytes, QString* error);

} // namespace velm
