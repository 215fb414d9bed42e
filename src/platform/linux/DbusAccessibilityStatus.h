#pragma once

#include "platform/AccessibilityStatus.h"

#include <QDBusConnection>

namespace velm {

/// org.a11y.Status.IsEnabled of org.a11y.Bus on the session bus, the switch
/// that screen readers turn on. Each message is bounded by `timeoutMs`.
class DbusAccessibilityStatus final : public AccessibilityStatus {
public:
    explicit DbusAccessibilityStatus(int timeoutMs = 1000, QDBusConnection session = QDBusConnection::sessionBus());

    std::optional<bool> isEnabled() override;
    bool enable() override;
    AccessibilityError probeRead(double timeoutSeconds) override;

private:
    int m_timeoutMs;
    QDBusConnection m_session;
};

} // namespace velm
