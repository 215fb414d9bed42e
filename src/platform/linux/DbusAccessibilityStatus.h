#pragma once

#include "platform/AccessibilityStatus.h"

namespace velm {

/// org.a11y.Status.IsEnabled of org.a11y.Bus on the session bus, the switch
/// that screen readers turn on. Each message is bounded by `timeoutMs`.
class DbusAccessibilityStatus final : public AccessibilityStatus {
public:
    explicit DbusAccessibilityStatus(int timeoutMs = 1000);

    std::optional<bool> isEnabled() override;
    bool enable() override;

private:
    int m_timeoutMs;
};

} // namespace velm
