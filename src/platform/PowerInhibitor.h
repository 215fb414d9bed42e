#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace velm {

/// One held request to keep the machine awake; destroying it lets go.
class PowerAssertion {
public:
    virtual ~PowerAssertion() = default;
};

/// Keeps the display or the system from going to sleep while the user is
/// idle. Main thread only.
class PowerInhibitor {
public:
    virtual ~PowerInhibitor() = default;
    using FailureHandler = std::function<void()>;
    /// Keeps the screen on (and so the system awake). Null when the request
    /// cannot be made at all; `onFailure` runs later on the main thread when
    /// the system refuses it (unless the assertion is gone by then).
    virtual std::unique_ptr<PowerAssertion> preventDisplayIdleSleep(const QString& reason,
                                                                    FailureHandler onFailure) = 0;
    /// Keeps the system awake but lets the display sleep; as above.
    virtual std::unique_ptr<PowerAssertion> preventSystemIdleSleep(const QString& reason, FailureHandler onFailure) = 0;
};

} // namespace velm
