/*
 * Talks to org.a11y.Bus with blocking D-Bus calls that read and set its IsEnabled switch, and
 * tests separately whether the accessibility tree answers. Reading and setting go through one
 * message builder on the session connection, while the probe opens an AT-SPI connection from that
 * same session.
 */
#include "platform/linux/DbusAccessibilityStatus.h"

#include "platform/linux/AtspiConnection.h"

#include <QDBusMessage>
#include <QDBusVariant>

namespace velm {

namespace {

// Interface and property name travel in the arguments, because Get and Set belong to the generic
// Properties interface.
QDBusMessage statusCall(const QString& method, const QVariantList& arguments)
{
    QDBusMessage message =
        QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                       QStringLiteral("org.freedesktop.DBus.Properties"), method);
    message.setArguments(arguments);
    return message;
}

} // namespace

DbusAccessibilityStatus::DbusAccessibilityStatus(int timeoutMs, QDBusConnection session)
    : m_timeoutMs(timeoutMs), m_session(std::move(session))
{
}

std::optional<bool> DbusAccessibilityStatus::isEnabled()
{
    const QDBusMessage reply = m_session.call(
        statusCall(QStringLiteral("Get"), {QStringLiteral("org.a11y.Status"), QStringLiteral("IsEnabled")}),
        QDBus::Block, m_timeoutMs);
    // No answer is kept apart from "off": an error, a timeout or an empty reply gives nullopt.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    return reply.arguments().first().value<QDBusVariant>().variant().toBool();
}

bool DbusAccessibilityStatus::enable()
{
    // Properties.Set expects a variant as its third argument, so the bool is wrapped in
    // QDBusVariant; a bare bool would change the message's signature.
    const QDBusMessage reply = m_session.call(
        statusCall(QStringLiteral("Set"), {QStringLiteral("org.a11y.Status"), QStringLiteral("IsEnabled"),
                                           QVariant::fromValue(QDBusVariant(true))}),
        QDBus::Block, m_timeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage;
}

AccessibilityError DbusAccessibilityStatus::probeRead(double timeoutSeconds)
{
    // 0.25 s becomes 250 ms; 0.0004 s truncates to 0 and is raised to 1, which also keeps negative
    // values from selecting D-Bus's default timeout.
    const int limit = std::max(1, int(timeoutSeconds * 1000.0));
    const auto connection = AtspiConnection::open(m_session, limit);
    if (!connection)
        return AccessibilityError::apiDisabled;
    const QDBusMessage reply =
        connection->call({AtspiConnection::kRegistryName, AtspiConnection::kRootPath},
                         QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetChildren"), {}, limit);
    return AtspiConnection::errorOf(reply);
}

} // namespace velm
