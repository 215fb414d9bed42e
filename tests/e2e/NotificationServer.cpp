/*
 * Runs a mock notification daemon as a child process on the test desktop's bus and reads back the
 * notifications sent to it. start() has to succeed first: it launches the daemon and waits for its
 * service name. notices() then asks the daemon for its recorded calls, so no copy is kept here and
 * each call returns the whole list again. Both use one named bus connection, which the destructor
 * drops before it stops the process.
 */
#include "NotificationServer.h"

#include "DictationDesktop.h"
#include "support/EventLoop.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

namespace velm::test {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kConnectionName = QStringLiteral("velm-e2e-notifications");

} // namespace

NotificationServer::NotificationServer(const DictationDesktop& desktop)
    : m_address(desktop.environment().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")))
{
}

NotificationServer::~NotificationServer()
{
    QDBusConnection::disconnectFromBus(kConnectionName);
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(3000))
            m_daemon.kill();
    }
}

bool NotificationServer::start()
{
    if (m_address.isEmpty())
        return false;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
    m_daemon.setProcessEnvironment(environment);
    m_daemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The distribution's interpreter: python3-dbusmock is installed for it.
    m_daemon.start(QStringLiteral("/usr/bin/python3"),
                   {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--template"),
                    QStringLiteral("notification_daemon")});
    if (!m_daemon.waitForStarted(5000))
        return false;
    QDBusConnection bus = QDBusConnection::connectToBus(m_address, kConnectionName);
    // The process runs before it owns the service name, hence the poll. interface() is null when
    // the connection failed, which ends in false after 10 seconds.
    return waitUntil([&] { return bus.interface() && bus.interface()->isServiceRegistered(kService).value(); }, 10000);
}

QList<NotificationServer::Notice> NotificationServer::notices() const
{
    QList<Notice> notices;
    QDBusConnection bus = QDBusConnection::connectToBus(m_address, kConnectionName);
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, QStringLiteral("org.freedesktop.DBus.Mock"),
                                                       QStringLiteral("GetMethodCalls"));
    call << QStringLiteral("Notify");
    const QDBusMessage reply = bus.call(call, QDBus::Block, 5000);
    // A failed or timed-out call gives an empty list, which a caller cannot tell from no notices.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return notices;
    const QDBusArgument argument = reply.arguments()[0].value<QDBusArgument>();
    argument.beginArray();
    while (!argument.atEnd()) {
        argument.beginStructure();
        qulonglong time = 0;
        QVariantList arguments;
        argument >> time >> arguments;
        argument.endStructure();
        // Notify's arguments by position: 0 is the application name, 3 the summary, 4 the body and
        // 5 the actions. value() gives an empty entry when one is absent.
        notices.append({arguments.value(0).toString(), arguments.value(3).toString(), arguments.value(4).toString(),
                        arguments.value(5).toStringList()});
    }
    argument.endArray();
    return notices;
}

} // namespace velm::test
