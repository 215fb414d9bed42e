#pragma once

#include <functional>
#include <mutex>

namespace velm {

/// One value shared between threads; every read and write is serialised.
/// A read followed by a write is two steps: use `update` to make it one.
/// Any thread.
template <typename T>
class Atomic {
public:
    explicit Atomic(T value = T{}) : m_value(std::move(value)) {}
    Atomic(const Atomic&) = delete;
    Atomic& operator=(const Atomic&) = delete;

    T get() const
    {
        std::lock_guard lock(m_mutex);
        return m_value;
    }
    void set(T value)
    {
        std::lock_guard lock(m_mutex);
        m_value = std::move(value);
    }
    /// Reads and replaces the value in one step; returns what `change` returns.
    template <typename Change>
    auto update(Change&& change)
    {
        std::lock_guard lock(m_mutex);
        return std::invoke(std::forward<Change>(change), m_value);
    }

private:
    mutable std::mutex m_mutex;
    T m_value;
};

} // namespace velm
