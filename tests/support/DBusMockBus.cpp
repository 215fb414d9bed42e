// GLib's headers name struct fields "signals"; they come before any Qt header.
#include <gio/gio.h>

#include "support/DBusMockBus.h"

#include "support/EventLoop.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>

namespace velm::test {

DBusMockBus::DBusMockBus()
{
    m_daemon.start(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    if (!m_daemon.waitForStarted(5000))
        return;
    QByteArray output;
    while (!output.contains('\n') && m_daemon.waitForReadyRead(5000))
        output += m_daemon.readAllStandardOutput();
    m_address = QString::fromUtf8(output.trimmed());
}

DBusMockBus::~DBusMockBus()
{
    // GLib ends the whole process with SIGTERM when its shared session-bus
    // connection closes, as a desktop session's end should end a program.
    // The code under test may have opened that connection on this bus (the
    // calendar server's client does), which goes with the test: the test
    // program must live on into its next test.
    if (qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS") == m_address) {
        if (GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
            g_dbus_connection_set_exit_on_close(bus, FALSE);
            g_object_unref(bus);
        }
    }
    for (const QString& name : m_connections)
        QDBusConnection::disconnectFromBus(name);
    for (auto& mock : m_mocks) {
        mock->terminate();
        mock->waitForFinished(3000);
    }
    m_daemon.terminate();
    m_daemon.waitForFinished(3000);
}

QDBusConnection DBusMockBus::connect(const QString& name)
{
    m_connections << name;
    return QDBusConnection::connectToBus(m_address, name);
}

bool DBusMockBus::startMock(const QString& templateName, const QString& service, const QString& path,
                            const QString& interface)
{
    auto mock = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
    environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), m_address);
    mock->setProcessEnvironment(environment);
    mock->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList arguments{QStringLiteral("-m"), QStringLiteral("dbusmock")};
    QString name = service;
    if (!templateName.isEmpty()) {
        arguments << QStringLiteral("--template") << templateName;
        if (templateName == QLatin1String("logind"))
            name = QStringLiteral("org.freedesktop.login1");
        else if (templateName == QLatin1String("notification_daemon"))
            name = QStringLiteral("org.freedesktop.Notifications");
    } else {
        arguments << service << path << interface;
    }
    // The distribution's interpreter: python3-dbusmock is installed for it.
    mock->start(QStringLiteral("/usr/bin/python3"), arguments);
    if (!mock->waitForStarted(5000))
        return false;
    m_mocks.push_back(std::move(mock));
    QDBusConnection probe = connect(QStringLiteral("velm-probe-") + name);
    return waitUntil([&] { return probe.interface()->isServiceRegistered(name).value(); }, 10000);
}

QVariantList DBusMockBus::call(const QString& service, const QString& path, const QString& interface,
                               const QString& method, const QVariantList& arguments)
{
    QDBusConnection bus = connect(QStringLiteral("velm-caller"));
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    QDBusMessage reply = bus.call(message, QDBus::Block, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage)
        return {};
    return reply.arguments();
}

QVariantList DBusMockBus::callMock(const QString& service, const QString& path, const QString& method,
                                   const QVariantList& arguments)
{
    return call(service, path, QStringLiteral("org.freedesktop.DBus.Mock"), method, arguments);
}

} // namespace velm::test
