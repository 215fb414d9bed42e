#pragma once

#include "platform/AccessibleElement.h"

#include <optional>

namespace velm {

/// Whether the desktop's accessibility layer is switched on for the session.
/// Applications built on Chromium and Electron expose their accessibility
/// tree only when it was on at their start.
class AccessibilityStatus {
public:
    virtual ~AccessibilityStatus() = default;
    /// On, off, or none when the session has no accessibility service.
    /// Main thread only.
    virtual std::optional<bool> isEnabled() = 0;
    /// Switches it on; false when the service refused or is missing.
    /// Main thread only.
    virtual bool enable() = 0;
    /// One read through the accessibility layer (the list of applications),
    /// bounded by `timeoutSeconds`: its error, `apiDisabled` when the layer
    /// cannot be reached. Main thread only.
    virtual AccessibilityError probeRead(double timeoutSeconds) = 0;
};

/// Whether the application may post key events into other applications.
class EventPostingAccess {
public:
    virtual ~EventPostingAccess() = default;
    /// Main thread only.
    virtual bool mayPostEvents() = 0;
};

} // namespace velm
