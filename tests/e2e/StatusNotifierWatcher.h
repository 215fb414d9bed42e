#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace velm::test {

/// A status notifier host on a test desktop's session bus: it owns
/// org.kde.StatusNotifierWatcher and says a host is there, so tray items
/// register with it over D-Bus as they do under a panel that shows them.
/// It answers on the test's event loop.
class StatusNotifierWatcher : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ RegisteredStatusNotifierItems)
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ IsStatusNotifierHostRegistered)
    Q_PROPERTY(int ProtocolVersion READ ProtocolVersion)
public:
    /// Connects to the bus at `busAddress`; isRunning() says whether the name was taken.
    explicit StatusNotifierWatcher(const QString& busAddress);
    ~StatusNotifierWatcher() override;

    bool isRunning() const { return m_running; }
    QDBusConnection connection() const { return m_connection; }

    QStringList RegisteredStatusNotifierItems() const { return m_items; }
    bool IsStatusNotifierHostRegistered() const { return true; }
    int ProtocolVersion() const { return 0; }

public slots:
    void RegisterStatusNotifierItem(const QString& service);
    void RegisterStatusNotifierHost(const QString& service);

signals:
    void StatusNotifierItemRegistered(const QString& service);
    void StatusNotifierItemUnregistered(const QString& service);
    void StatusNotifierHostRegistered();

private:
    QDBusConnection m_connection;
    bool m_running = false;
    QStringList m_items;
};

/// A tray item's menu read and clicked as a panel does, through the item's
/// exported D-Bus menu (com.canonical.dbusmenu).
class TrayMenuClient {
public:
    struct Entry {
        int id = 0;
        QString label; ///< Without mnemonic underscores.
        bool enabled = true;
        bool visible = true;
        /// Every property the menu gave (shortcut, toggle-type, children-display...).
        QVariantMap properties;
    };

    explicit TrayMenuClient(const StatusNotifierWatcher& watcher) : m_watcher(watcher) {}

    /// Whether an item has registered and its menu can be read.
    bool isReady();
    /// The menu's entries as the panel would show them now (AboutToShow, then GetLayout).
    QList<Entry> entries();
    /// The visible, enabled entry labelled `label`, if any.
    std::optional<Entry> entry(const QString& label);
    /// Sends a click on the entry labelled `label`; false when there is none
    /// enabled or the call failed.
    bool click(const QString& label);
    QString lastError() const { return m_lastError; }

private:
    bool locateMenu();

    const StatusNotifierWatcher& m_watcher;
    QString m_service;
    QString m_menuPath;
    QString m_lastError;
};

} // namespace velm::test
