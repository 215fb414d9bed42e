#pragma once

#include "platform/LidSwitch.h"

#include <QDBusConnection>

namespace velm {

/// logind's LidClosed property on the system bus. logind announces no change
/// of it, so it is read at start, on refresh() and after each wake from sleep.
class LogindLidSwitch final : public LidSwitch {
    Q_OBJECT
public:
    explicit LogindLidSwitch(QDBusConnection bus = QDBusConnection::systemBus(), QObject* parent = nullptr);

    std::optional<bool> isLidClosed() const override { return m_closed; }
    void refresh() override;

private slots:
    void prepareForSleep(bool start);

private:
    QDBusConnection m_bus;
    std::optional<bool> m_closed;
};

} // namespace velm
