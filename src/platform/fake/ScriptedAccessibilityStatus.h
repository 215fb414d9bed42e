#pragma once

#include "platform/AccessibilityStatus.h"

namespace velm {

/// An accessibility switch and read result the test sets; `enable()`
/// switches it on unless the service is missing.
class ScriptedAccessibilityStatus final : public AccessibilityStatus {
public:
    std::optional<bool> enabled = false;
    AccessibilityError readError = AccessibilityError::none;
    int enableCalls = 0;

    std::optional<bool> isEnabled() override { return enabled; }
    bool enable() override
    {
        ++enableCalls;
        if (!enabled)
            return false;
        enabled = true;
        return true;
    }
    AccessibilityError probeRead(double) override { return enabled ? readError : AccessibilityError::apiDisabled; }
};

/// Key posting allowed or not, as the test sets it.
class ScriptedEventPostingAccess final : public EventPostingAccess {
public:
    bool allowed = true;
    bool mayPostEvents() override { return allowed; }
};

} // namespace velm
