#pragma once

#include <chrono>
#include <optional>

namespace velm {

/// How long ago the user last used a real keyboard or pointer.
class UserActivity {
public:
    virtual ~UserActivity() = default;
    /// None when the system cannot tell.
    virtual std::optional<std::chrono::milliseconds> timeSinceLastInput() = 0;
};

} // namespace velm
