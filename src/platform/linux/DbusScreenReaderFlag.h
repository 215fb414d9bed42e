/*
 * Declares the D-Bus implementation of ScreenReaderFlag, whose constructor fixes the connection
 * and the time limit that both of its blocking calls use.
 */
#pragma once

#include "platform/ScreenReaderFlag.h"

#include <QDBusConnection>

namespace velm {

/// org.a11y.Status.ScreenReaderEnabled of org.a11y.Bus on the session bus.
class DbusScreenReaderFlag final : public ScreenReaderFlag {
public:
    explicit DbusScreenReaderFlag(int timeoutMs = 1000, QDBusConnection session = QDBusConnection::sessionBus());

    std::optional<bool> isOn() override;
    bool set(bool on) override;

private:
    int m_timeoutMs;
    QDBusConnection m_session;
};

} // namespace velm
