#include "platform/linux/LogindShutdownWatcher.h"

#include "util/Logger.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include <utility>

namespace velm {

namespace {

const QString kLogindService = QStringLiteral("org.freedesktop.login1");
const QString kLogindPath = QStringLiteral("/org/freedesktop/login1");
const QString kLogindManager = QStringLiteral("org.freedesktop.login1.Manager");

} // namespace

LogindShutdownWatcher::LogindShutdownWatcher(QDBusConnection bus, QObject* parent)
    : QObject(parent), m_bus(std::move(bus))
{
    m_listening = m_bus.isConnected() &&
                  m_bus.connect(kLogindService, kLogindPath, kLogindManager, QStringLiteral("PrepareForShutdown"), this,
                                SLOT(prepareForShutdown(bool)));
    if (m_listening)
        takeDelay();
}

void LogindShutdownWatcher::takeDelay()
{
    // A shutdown called off wants the delay again, even one still on its way.
    m_dropOnArrival = false;
    if (m_asking || m_delay.isValid())
        return;
    m_asking = true;
    QDBusMessage call =
        QDBusMessage::createMethodCall(kLogindService, kLogindPath, kLogindManager, QStringLiteral("Inhibit"));
    call << QStringLiteral("shutdown") << QStringLiteral("Velmorandine")
         << QStringLiteral("Storing the meeting being recorded") << QStringLiteral("delay");
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* finished) {
        finished->deleteLater();
        m_asking = false;
        QDBusPendingReply<QDBusUnixFileDescriptor> reply = *finished;
        if (reply.isError()) {
            logMessage("logind gives no shutdown delay:", reply.error().message());
            return;
        }
        // The shutdown began before the answer came and was let go on: the
        // descriptor closes with the reply.
        if (std::exchange(m_dropOnArrival, false))
            return;
        m_delay = reply.value();
    });
}

void LogindShutdownWatcher::releaseDelay()
{
    // Closing the descriptor ends the inhibitor.
    m_delay = QDBusUnixFileDescriptor();
    m_dropOnArrival = m_asking;
}

void LogindShutdownWatcher::prepareForShutdown(bool start)
{
    if (start) {
        emit shutdownBegins();
        return;
    }
    // The shutdown was called off: the next one waits for us again.
    takeDelay();
}

} // namespace velm
