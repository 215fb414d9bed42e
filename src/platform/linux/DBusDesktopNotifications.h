#pragma once

#include "platform/DesktopNotifications.h"

#include <QDBusConnection>
#include <QHash>
#include <QObject>

namespace velm {

/// Notices through org.freedesktop.Notifications on the session bus. The
/// calls are asynchronous; an action is run only for a notice this object
/// showed, and only when the signal comes from the owner of the service name.
class DBusDesktopNotifications final : public QObject, public DesktopNotifications {
    Q_OBJECT
public:
    static inline const QString kService = QStringLiteral("org.freedesktop.Notifications");
    static inline const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
    static inline const QString kActionKey = QStringLiteral("open");
    /// How long the server keeps a notice up, in milliseconds.
    static constexpr int kTimeoutMs = 10000;

    explicit DBusDesktopNotifications(QDBusConnection bus = QDBusConnection::sessionBus(),
                                      QString applicationName = QStringLiteral("Velmorandine"),
                                      QObject* parent = nullptr);

    void show(const DesktopNotice& notice, std::function<void()> onAction = {}) override;

private slots:
    void onActionInvoked(uint id, const QString& actionKey);
    void onNotificationClosed(uint id, uint reason);

private:
    QDBusConnection m_bus;
    QString m_applicationName;
    QHash<uint, std::function<void()>> m_actions;
    /// Until the server answered: escaped, the safe reading.
    bool m_bodyMarkup = true;
};

} // namespace velm
