/*
 * Shows notices by sending Notify without waiting and runs a notice's action when the server
 * signals that it was chosen. The server picks the id in its reply, and that id links the two
 * halves: the reply handler files the action under it, and the signal slots look it up or drop it.
 * The capability query sent at construction settles whether later bodies are escaped.
 */
#include "platform/linux/DBusDesktopNotifications.h"

#include "util/Logger.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPointer>
#include <QVariantMap>

namespace velm {

namespace {
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
}

DBusDesktopNotifications::DBusDesktopNotifications(QDBusConnection bus, QString applicationName, QObject* parent)
    : QObject(parent), m_bus(std::move(bus)), m_applicationName(std::move(applicationName))
{
    // Naming the service makes the bus deliver only what its owner sends.
    m_bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                  SLOT(onActionInvoked(uint, QString)));
    m_bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                  SLOT(onNotificationClosed(uint, uint)));
    // Whether bodies are read as markup decides whether the text is escaped.
    auto* watcher = new QDBusPendingCallWatcher(
        m_bus.asyncCall(QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("GetCapabilities"))),
        this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        watcher->deleteLater();
        const QDBusPendingReply<QStringList> reply = *watcher;
        // An error reply counts as no markup, so bodies are then sent as they are.
        m_bodyMarkup = !reply.isError() && reply.value().contains(QStringLiteral("body-markup"));
    });
}

void DBusDesktopNotifications::show(const DesktopNotice& notice, std::function<void()> onAction)
{
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    QStringList actions;
    // A button is offered only when it has both a label and something to run. The protocol wants
    // actions as pairs of key and label, and the key comes back in ActionInvoked.
    if (!notice.actionLabel.isEmpty() && onAction)
        actions << kActionKey << notice.actionLabel;
    QVariantMap hints;
    // The protocol defines urgency as a byte, hence uchar; a plain int would go out with another
    // D-Bus type. 1 is normal urgency.
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(uchar(1)));
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("velmorandine"));
    // A server that reads markup would take "<" or "&" in a reason as markup.
    const QString body = m_bodyMarkup ? notice.body.toHtmlEscaped() : notice.body;
    // The order is fixed by Notify's signature. The 0 is the id to replace, meaning a new notice
    // each time.
    call << m_applicationName << uint(0) << QStringLiteral("velmorandine") << notice.title << body << actions << hints
         << int(kTimeoutMs);
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    QPointer<DBusDesktopNotifications> self(this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [self, watcher, onAction = std::move(onAction)]() mutable {
                watcher->deleteLater();
                const QDBusPendingReply<uint> reply = *watcher;
                if (reply.isError()) {
                    logErrorMessage(QStringLiteral("Desktop notification failed: ") + reply.error().message());
                    return;
                }
                if (self && onAction)
                    self->m_actions.insert(reply.value(), std::move(onAction));
            });
}

void DBusDesktopNotifications::onActionInvoked(uint id, const QString& actionKey)
{
    if (actionKey != kActionKey)
        return;
    // Taking the action out before running it makes it run at most once, and lets it call show()
    // without disturbing an entry still in use.
    const auto action = m_actions.take(id);
    if (action)
        action();
}

void DBusDesktopNotifications::onNotificationClosed(uint id, uint)
{
    // Without this, actions of notices that were never clicked would pile up. After a click the
    // entry is already gone and this does nothing.
    m_actions.remove(id);
}

} // namespace velm
