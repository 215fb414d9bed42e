/*
 * Turns logind's PrepareForSleep into aboutToSleep() for true and resumed() for false; m_listening
 * stays false when the bus is not connected or the subscription fails, and then neither signal is
 * emitted here.
 */
#include "platform/linux/LogindSleepWatcher.h"

namespace velm {

LogindSleepWatcher::LogindSleepWatcher(QDBusConnection bus, QObject* parent) : SleepWatcher(parent)
{
    m_listening = bus.isConnected() &&
                  bus.connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                              QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), this,
                              SLOT(prepareForSleep(bool)));
}

void LogindSleepWatcher::prepareForSleep(bool start)
{
    if (start)
        emit aboutToSleep();
    else
        emit resumed();
}

} // namespace velm
