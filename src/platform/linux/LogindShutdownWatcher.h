#pragma once

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QObject>

namespace velm {

/// logind's PrepareForShutdown on the system bus, with a delay inhibitor
/// held meanwhile, so that a shutdown or reboot waits (up to logind's
/// InhibitDelayMaxSec) until what the user has is stored. Main thread only.
class LogindShutdownWatcher final : public QObject {
    Q_OBJECT
public:
    /// Listens on `bus` (the system bus in the application; a private bus in tests).
    explicit LogindShutdownWatcher(QDBusConnection bus = QDBusConnection::systemBus(), QObject* parent = nullptr);
    bool isListening() const { return m_listening; }
    /// True while the delay inhibitor is held.
    bool holdsDelay() const { return m_delay.isValid(); }
    /// True while logind's answer to the delay is awaited.
    bool isAskingForDelay() const { return m_asking; }
    /// Lets the shutdown go on: the delay inhibitor is dropped, and one still
    /// on its way is dropped as it comes.
    void releaseDelay();

signals:
    /// The system shuts down or reboots; call releaseDelay() once stored.
    void shutdownBegins();

private slots:
    void prepareForShutdown(bool start);

private:
    void takeDelay();

    QDBusConnection m_bus;
    QDBusUnixFileDescriptor m_delay;
    bool m_listening = false;
    bool m_asking = false;
    bool m_dropOnArrival = false;
};

} // namespace velm
