#pragma once

#include <functional>
#include <mutex>

namespace velm {

/// Holds a pending continuation and resumes it at most once. Any thread.
template <typename Result>
class ContinuationWrapper {
public:
    explicit ContinuationWrapper(std::function<void(Result)> continuation) : m_continuation(std::move(continuation)) {}

    /// False when the continuation was already resumed.
    bool resume(Result result)
    {
        std::function<void(Result)> continuation;
        {
            std::lock_guard lock(m_mutex);
            if (m_isResumed)
                return false;
            m_isResumed = true;
            continuation = std::move(m_continuation);
        }
        if (continuation)
            continuation(std::move(result));
        return true;
    }
    bool isResumed() const
    {
        std::lock_guard lock(m_mutex);
        return m_isResumed;
    }

private:
    mutable std::mutex m_mutex;
    std::function<void(Result)> m_continuation;
    bool m_isResumed = false;
};

} // namespace velm
