#pragma once

#include <optional>

namespace velm {

/// The desktop-wide switch that tells applications a screen reader runs.
/// Chromium and Electron export their web contents' accessibility trees only
/// while it is on. Any thread; each call blocks for a bounded time.
class ScreenReaderFlag {
public:
    virtual ~ScreenReaderFlag() = default;
    /// On, off, or none when the session has no accessibility service.
    virtual std::optional<bool> isOn() = 0;
    /// False when the service refused or is missing.
    virtual bool set(bool on) = 0;
};

} // namespace velm
