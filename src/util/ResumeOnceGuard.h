#pragma once

#include <atomic>
#include <chrono>
#include <mutex>

namespace velm {

/// Lets exactly one of several competing completions proceed. Any thread.
class ResumeOnceGuard {
public:
    /// True for exactly one caller over the guard's life.
    bool tryConsume() { return !m_consumed.exchange(true, std::memory_order_acq_rel); }
    bool isConsumed() const { return m_consumed.load(std::memory_order_acquire); }

private:
    std::atomic<bool> m_consumed{false};
};

/// The time of the last activity, for inactivity watchdogs. Any thread.
class ActivityClock {
public:
    void touch()
    {
        std::lock_guard lock(m_mutex);
        m_last = std::chrono::steady_clock::now();
    }
    double secondsSinceLastActivity() const
    {
        std::lock_guard lock(m_mutex);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_last).count();
    }

private:
    mutable std::mutex m_mutex;
    std::chrono::steady_clock::time_point m_last = std::chrono::steady_clock::now();
};

} // namespace velm
