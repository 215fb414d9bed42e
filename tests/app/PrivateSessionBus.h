#pragma once

#include "support/EventLoop.h"
#include "support/TestSessionBusConfig.h"

#include <QProcess>
#include <QString>

namespace velm::test {

/// A private D-Bus session bus for the life of the object.
class PrivateSessionBus {
public:
    /// `configFile` empty: the standard session bus configuration.
    explicit PrivateSessionBus(const QString& configFile = {})
    {
        const QString config =
            configFile.isEmpty() ? testSessionBusConfigArgument() : QStringLiteral("--config-file=") + configFile;
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {config, QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        if (!m_daemon.waitForStarted(5000))
            return;
        if (!waitUntil([&] { return m_daemon.canReadLine(); }, 5000))
            return; // no address: the bus is not there
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    }
    ~PrivateSessionBus()
    {
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(3000))
            m_daemon.kill();
    }
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    /// Empty when the daemon did not start.
    QString address() const { return m_address; }

private:
    QProcess m_daemon;
    QString m_address;
};

} // namespace velm::test
