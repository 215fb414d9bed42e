#pragma once

#include "platform/PowerInhibitor.h"

#include <QDBusConnection>

namespace velm {

/// The display through org.freedesktop.ScreenSaver's Inhibit on the session
/// bus; the system through a logind "idle" inhibitor lock on the system bus,
/// which lets the user still suspend on purpose. Requests are asynchronous:
/// an assertion dropped before the answer arrives is let go as soon as it does.
class DBusPowerInhibitor final : public PowerInhibitor {
public:
    DBusPowerInhibitor(QDBusConnection sessionBus = QDBusConnection::sessionBus(),
                       QDBusConnection systemBus = QDBusConnection::systemBus(),
                       QString applicationName = QStringLiteral("Velmorandine"));

    std::unique_ptr<PowerAssertion> preventDisplayIdleSleep(const QString& reason, FailureHandler onFailure) override;
    std::unique_ptr<PowerAssertion> preventSystemIdleSleep(const QString& reason, FailureHandler onFailure) override;

private:
    QDBusConnection m_sessionBus;
    QDBusConnection m_systemBus;
    QString m_applicationName;
};

} // namespace velm
