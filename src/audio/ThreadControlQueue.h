#pragma once

#include "audio/MuffleTapBackend.h"

#include <QThread>

namespace velm {

/// A control queue on a thread of its own, with Qt timers on that thread
/// and blocking queries on the global thread pool.
class ThreadControlQueue final : public MuffleControlQueue {
public:
    explicit ThreadControlQueue(const QString& name);
    /// Stops the thread after the work already queued.
    ~ThreadControlQueue() override;

    double now() override;
    void post(std::function<void()> work) override;
    std::shared_ptr<Pending> after(double seconds, std::function<void()> work) override;
    void runElsewhere(std::function<void()> work) override;
    void runAndWait(const std::function<void()>& work) override;
    /// Blocks until the work queued so far has run (tests and shutdown).
    void waitUntilIdle();

private:
    QThread m_thread;
    QObject* m_context = nullptr;
};

/// Time and timers on the thread that makes it (the main thread), for
/// objects that live there; blocking queries on the global thread pool.
class EventLoopControlQueue final : public MuffleControlQueue {
public:
    EventLoopControlQueue();
    ~EventLoopControlQueue() override;

    double now() override;
    void post(std::function<void()> work) override;
    std::shared_ptr<Pending> after(double seconds, std::function<void()> work) override;
    void runElsewhere(std::function<void()> work) override;
    void runAndWait(const std::function<void()>& work) override { work(); }

private:
    QObject m_context;
};

} // namespace velm
