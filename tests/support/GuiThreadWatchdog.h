#pragma once

// Watches whether the GUI thread keeps answering: a thread of its own posts
// a ping to the main thread's event loop, waits for it to run, and keeps the
// longest wait. A test asserts on that figure instead of timing the work
// itself, so a slow machine only fails it when the GUI thread really stops
// answering. The time the GUI thread only waited for a processor (another
// program had it, on a busy machine) is not counted: what is left is its own
// work and its own blocking. Header-only, so benchmarks that link nothing of the test
// support can report the same figure.

#include <QCoreApplication>
#include <QMetaObject>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>

#include <sys/types.h>
#include <unistd.h>

namespace velm::test {

class GuiThreadWatchdog {
public:
    /// What a test allows before it calls the GUI thread stuck.
    static constexpr std::chrono::milliseconds kStallLimit{500};

    /// Starts pinging at once. Construct on the main thread, with the
    /// application object made.
    GuiThreadWatchdog() : m_state(std::make_shared<State>())
    {
        m_state->guiThread = ::gettid();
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
            worst = std::max(worst, waitSoFar(*m_state));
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
        pid_t guiThread = 0;
        Clock::time_point sent;
        std::uint64_t queuedAtSend = 0;
        std::chrono::milliseconds worst{};
    };

    static std::chrono::milliseconds elapsedSince(Clock::time_point start)
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    }

    /// Nanoseconds `thread` has waited runnable for a processor since it
    /// started (the kernel's schedstat); 0 where the kernel does not say.
    static std::uint64_t queuedNanoseconds(pid_t thread)
    {
        char path[64];
        std::snprintf(path, sizeof path, "/proc/self/task/%d/schedstat", int(thread));
        std::FILE* file = std::fopen(path, "r");
        if (!file)
            return 0;
        unsigned long long running = 0;
        unsigned long long queued = 0;
        const bool read = std::fscanf(file, "%llu %llu", &running, &queued) == 2;
        std::fclose(file);
        return read ? queued : 0;
    }

    /// How long the ping has waited, less the GUI thread's wait for a processor.
    static std::chrono::milliseconds waitSoFar(const State& state)
    {
        const std::uint64_t queued = queuedNanoseconds(state.guiThread);
        const auto waited = elapsedSince(state.sent) -
                            std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::nanoseconds(queued > state.queuedAtSend ? queued - state.queuedAtSend : 0));
        return std::max(waited, std::chrono::milliseconds(0));
    }

    static void watch(const std::shared_ptr<State>& shared)
    {
        State& state = *shared;
        std::unique_lock lock(state.mutex);
        while (!state.stopping) {
            state.waiting = true;
            state.sent = Clock::now();
            state.queuedAtSend = queuedNanoseconds(state.guiThread);
            lock.unlock();
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                // Owns the state: a ping answered after the watchdog is gone is harmless.
                [shared] {
                    std::lock_guard answered(shared->mutex);
                    shared->worst = std::max(shared->worst, waitSoFar(*shared));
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
