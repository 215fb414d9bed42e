/*
 * Runs the handler in a loop on a thread of its own, waiting between calls on a condition variable
 * that a stop request interrupts. The thread uses its Worker through a raw pointer, so stop joins
 * the thread before it frees the Worker.
 */
#include "util/BackgroundTimer.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace velm {

struct BackgroundTimer::Worker {
    std::mutex mutex;
    std::condition_variable_any wake;
    std::jthread thread;
};

BackgroundTimer::BackgroundTimer() = default;

BackgroundTimer::~BackgroundTimer()
{
    stop();
}

void BackgroundTimer::start(double intervalSeconds, std::function<void()> handler)
{
    stop();
    auto worker = std::make_unique<Worker>();
    const auto interval = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(std::max(intervalSeconds, 0.0)));
    Worker* raw = worker.get();
    worker->thread = std::jthread([raw, interval, handler = std::move(handler)](std::stop_token stop) {
        auto deadline = std::chrono::steady_clock::now();
        while (!stop.stop_requested()) {
            handler();
            deadline += interval;
            // With an interval of 1 s and a handler that took 3 s, the deadline is 2 s past; it
            // moves to now, so the next call follows at once and later ones count from there.
            const auto now = std::chrono::steady_clock::now();
            // A late handler does not cause a burst of catch-up firings.
            if (deadline < now)
                deadline = now;
            std::unique_lock lock(raw->mutex);
            // The predicate is always false, so a spurious wake-up does not fire the handler
            // early: the wait ends at the deadline or on a stop request.
            raw->wake.wait_until(lock, stop, deadline, [] { return false; });
        }
    });
    m_worker = std::move(worker);
}

void BackgroundTimer::stop()
{
    if (!m_worker)
        return;
    m_worker->thread.request_stop();
    if (m_worker->thread.joinable())
        m_worker->thread.join();
    m_worker.reset();
}

bool BackgroundTimer::isRunning() const
{
    return m_worker != nullptr;
}

} // namespace velm
