#pragma once

#include <coroutine>
#include <vector>

namespace velm {

/// A flag coroutines can wait for: they resume when it is set.
/// Single thread: set() and every co_await run on the same thread.
class OneShotEvent {
public:
    OneShotEvent() = default;
    OneShotEvent(const OneShotEvent&) = delete;
    OneShotEvent& operator=(const OneShotEvent&) = delete;

    bool isSet() const { return m_set; }
    void set()
    {
        if (m_set)
            return;
        m_set = true;
        auto waiters = std::move(m_waiters);
        for (auto handle : waiters)
            handle.resume();
    }

    struct Awaiter {
        OneShotEvent* event;
        bool await_ready() const noexcept { return event->m_set; }
        void await_suspend(std::coroutine_handle<> handle) { event->m_waiters.push_back(handle); }
        void await_resume() const noexcept {}
    };
    /// `co_await event.wait();`
    Awaiter wait() { return Awaiter{this}; }

private:
    bool m_set = false;
    std::vector<std::coroutine_handle<>> m_waiters;
};

} // namespace velm
