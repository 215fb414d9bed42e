#include "platform/linux/DbusAccessibilityStatus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

namespace velm {

namespace {

QDBusMessage statusCall(const QString& method, const QVariantList& arguments)
{
    QDBusMessage message =
        QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                       QStringLiteral("org.freedesktop.DBus.Properties"), method);
    message.setArguments(arguments);
    return message;
}

} // namespace

DbusAccessibilityStatus::DbusAccessibilityStatus(int timeoutMs) : m_timeoutMs(timeoutMs) {}

std::optional<bool> DbusAccessibilityStatus::isEnabled()
{
    const QDBusMessage reply = QDBusConnection::sessionBus().call(
        statusCall(QStringLiteral("Get"), {QStringLiteral("org.a11y.Status"), QStringLiteral("IsEnabled")}),
        QDBus::Block, m_timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    return reply.arguments().first().value<QDBusVariant>().variant().toBool();
}

bool DbusAccessibilityStatus::enable()
{
    const QDBusMessage reply = QDBusConnection::sessionBus().call(
        statusCall(QStringLiteral("Set"), {QStringLiteral("org.a11y.Status"), QStringLiteral("IsEnabled"),
                                           QVariant::fromValue(QDBusVariant(true))}),
        QDBus::Block, m_timeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage;
}

} // namespace velm
