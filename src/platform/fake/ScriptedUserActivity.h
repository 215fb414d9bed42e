/*
 * Reports the idle time as the distance between a stored time point and the steady clock.
 */
#pragma once

#include "platform/UserActivity.h"

#include <chrono>

namespace velm {

/// Answers from a time point the test moves with `userActed()`.
class ScriptedUserActivity final : public UserActivity {
public:
    std::optional<std::chrono::milliseconds> timeSinceLastInput() override
    {
        if (!known)
            return std::nullopt;
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_lastInput);
    }
    void userActed() { m_lastInput = std::chrono::steady_clock::now(); }
    bool known = true;

private:
    // Starts an hour back, so until userActed() is called the idle time is at least 3,600,000 ms.
    std::chrono::steady_clock::time_point m_lastInput = std::chrono::steady_clock::now() - std::chrono::hours(1);
};

} // namespace velm
