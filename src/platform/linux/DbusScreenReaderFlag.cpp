/*
 * Reads and writes one boolean property of org.a11y.Bus through blocking calls on the session bus.
 * Both directions share a builder that supplies the interface and property name, so the callers
 * add only what differs, the value to set.
 */
#include "platform/linux/DbusScreenReaderFlag.h"

#include <QDBusMessage>
#include <QDBusVariant>

namespace velm {
namespace {

QDBusMessage propertiesCall(const QString& method, QVariantList arguments)
{
    QDBusMessage message =
        QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                       QStringLiteral("org.freedesktop.DBus.Properties"), method);
    // Prepending runs backwards: the property goes in first so that the interface ends up before
    // it. Set with one value thus sends interface, property, value.
    arguments.prepend(QStringLiteral("ScreenReaderEnabled"));
    arguments.prepend(QStringLiteral("org.a11y.Status"));
    message.setArguments(arguments);
    return message;
}

} // namespace

DbusScreenReaderFlag::DbusScreenReaderFlag(int timeoutMs, QDBusConnection session)
    : m_timeoutMs(timeoutMs), m_session(std::move(session))
{
}

std::optional<bool> DbusScreenReaderFlag::isOn()
{
    const QDBusMessage reply = m_session.call(propertiesCall(QStringLiteral("Get"), {}), QDBus::Block, m_timeoutMs);
    // Nullopt means the state is unknown, which callers must not take for off.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    return reply.arguments().first().value<QDBusVariant>().variant().toBool();
}

bool DbusScreenReaderFlag::set(bool on)
{
    const QDBusMessage reply = m_session.call(
        propertiesCall(QStringLiteral("Set"), {QVariant::fromValue(QDBusVariant(on))}), QDBus::Block, m_timeoutMs);
    // True means that the bus accepted the call; the property is not read back.
    return reply.type() == QDBusMessage::ReplyMessage;
}

} // namespace velm
