/*
 * Keeps the last lid state logind reported and emits changed() when a new answer differs from it.
 * The constructor subscribes to PrepareForSleep and then asks once; waking asks again through the
 * same refresh(). The call is asynchronous, so the state is empty until the first answer arrives,
 * and stays empty without a bus connection.
 */
#include "platform/linux/LogindLidSwitch.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QPointer>

namespace velm {

namespace {
const QString kLidLogindService = QStringLiteral("org.freedesktop.login1");
const QString kLidLogindPath = QStringLiteral("/org/freedesktop/login1");
const QString kManager = QStringLiteral("org.freedesktop.login1.Manager");
} // namespace

LogindLidSwitch::LogindLidSwitch(QDBusConnection bus, QObject* parent) : LidSwitch(parent), m_bus(std::move(bus))
{
    if (!m_bus.isConnected())
        return;
    m_bus.connect(kLidLogindService, kLidLogindPath, kManager, QStringLiteral("PrepareForSleep"), this,
                  SLOT(prepareForSleep(bool)));
    refresh();
}

void LogindLidSwitch::refresh()
{
    if (!m_bus.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(
        kLidLogindService, kLidLogindPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    call << kManager << QStringLiteral("LidClosed");
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* finished) {
        finished->deleteLater();
        QDBusPendingReply<QDBusVariant> reply = *finished;
        std::optional<bool> closed;
        // An error or a value that is not a bool leaves this empty, so a known state can turn back
        // to unknown: after true, a failed call stores nullopt and emits changed().
        if (!reply.isError() && reply.value().variant().typeId() == QMetaType::Bool)
            closed = reply.value().variant().toBool();
        if (closed == m_closed)
            return;
        m_closed = closed;
        emit changed();
    });
}

void LogindLidSwitch::prepareForSleep(bool start)
{
    if (!start)
        refresh();
}

} // namespace velm
