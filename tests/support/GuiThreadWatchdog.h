#pragma once

// Watches whether the GUI thread keeps answering: a thread of its own posts
// a ping to the main thread's event loop, waits for it to run, and keeps the
// longest wait. A test asserts on that figure instead of timing the work
// itself, so a slow machine only fails it when the GUI thread really stops
// answering. Header-only, so benchmarks that link nothing of the test
// support can report the same figure.

#include <QCoreApplication>
#include <QMetaObject>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace velm::test {

class GuiThreadWatchdog {
public:
    /// What a test allows before it calls the GUI thread stuck.
    static constexpr std::chrono::milliseconds kStallLimit{500};

    /// Starts pinging at once. Construct on the main thread, with the
    /// application object made.
    GuiThreadWatchdog() : m_state(std::make_shared<State>())
    {
        m_thread = std::thread([state = m_state] { watch(state); });
    }
    ~GuiThreadWatchdog() { stop(); }
    GuiThreadWatchdog(const GuiThreadWatchdog&) = delete;
    GuiThreadWatchdog& operator=(const GuiThreadWatchdog&) = delete;

    /// The longest the GUI thread took to answer a ping so far, counting a
    /// ping still waiting.
    std::chrono::milliseconds worstStall() const
    {
        std::lock_guard lock(m_state->mutex);
        auto worst = m_state->worst;
        if (m_state->waiting)
            worst = std::max(worst, elapsedSince(m_state->sent));
        return worst;
    }
    bool stalled(std::chrono::milliseconds limit = kStallLimit) const { return worstStall() > limit; }
    /// Forgets the stalls seen so far (a test's set-up may take its time).
    void reset()
    {
        std::lock_guard lock(m_state->mutex);
        m_state->worst = {};
    }
    /// Ends the pinging; a ping still waiting is answered into nothing.
    void stop()
    {
        {
            std::lock_guard lock(m_state->mutex);
            m_state->stopping = true;
        }
        m_state->changed.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    using Clock = std::chrono::steady_clock;
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        bool stopping = false;
        bool waiting = false;
        Clock::time_point sent;
        std::chrono::milliseconds worst{};
    };

    static std::chrono::milliseconds elapsedSince(Clock::time_point start)
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    }

    static void watch(const std::shared_ptr<State>& shared)
    {
        State& state = *shared;
        std::unique_lock lock(state.mutex);
        while (!state.stopping) {
            state.waiting = true;
            state.sent = Clock::now();
            lock.unlock();
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                // Owns the state: a ping answered after the watchdog is gone is harmless.
                [shared] {
                    std::lock_guard answered(shared->mutex);
                    shared->worst = std::max(shared->worst, elapsedSince(shared->sent));
                    shared->waiting = false;
                    shared->changed.notify_all();
                },
                Qt::QueuedConnection);
            lock.lock();
            state.changed.wait(lock, [&] { return !state.waiting || state.stopping; });
            if (state.stopping)
                break;
            // A few pings a frame: short stalls between pings are missed, the
            // ones a person notices are not.
            state.changed.wait_for(lock, std::chrono::milliseconds(5), [&] { return state.stopping; });
        }
    }

    std::shared_ptr<State> m_state;
    std::thread m_thread;
};

} // namespace velm::test
