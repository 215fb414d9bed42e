/*
 * Plays the panel's side of the tray protocol: the watcher collects the names that items register,
 * and the client finds the latest item's menu and works it over the same bus connection. click()
 * goes through entry(), entry() through entries(), and entries() through locateMenu(), so a caller
 * needs no set-up call. Each use reads the layout anew, while the menu's address is kept once
 * found. The client's calls block for up to 5 seconds each, and failures leave their reason in
 * m_lastError.
 */
#include "StatusNotifierWatcher.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDateTime>

namespace velm::test {

namespace {

const QString kMenuInterface = QStringLiteral("com.canonical.dbusmenu");

// Flattens the menu tree, each entry before its children. The reads must follow the order of the
// D-Bus structure: id, properties, then an array of children, each wrapped in a variant that holds
// the same structure again.
void readLayout(const QDBusArgument& argument, QList<TrayMenuClient::Entry>& entries)
{
    argument.beginStructure();
    int id = 0;
    QVariantMap properties;
    argument >> id >> properties;
    TrayMenuClient::Entry entry;
    entry.id = id;
    entry.label = properties.value(QStringLiteral("label")).toString().remove(QLatin1Char('_'));
    // The menu protocol lets an item leave out properties at their default, so a missing "enabled"
    // or "visible" means true.
    entry.enabled = properties.value(QStringLiteral("enabled"), true).toBool();
    entry.visible = properties.value(QStringLiteral("visible"), true).toBool();
    entry.properties = properties;
    // Id 0 is the root, which is no entry itself, but its children are still read.
    if (id != 0)
        entries.append(entry);
    argument.beginArray();
    while (!argument.atEnd()) {
        QDBusVariant child;
        argument >> child;
        readLayout(child.variant().value<QDBusArgument>(), entries);
    }
    argument.endArray();
    argument.endStructure();
}

} // namespace

StatusNotifierWatcher::StatusNotifierWatcher(const QString& busAddress)
    : m_connection(QDBusConnection::connectToBus(busAddress, QStringLiteral("e2e-status-notifier-watcher")))
{
    // The object is exported before the name is taken, so a client that sees the name appear finds
    // the object there. The chain stops at the first failure and leaves m_running false.
    m_running = m_connection.isConnected() &&
                m_connection.registerObject(QStringLiteral("/StatusNotifierWatcher"), this,
                                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals |
                                                QDBusConnection::ExportAllProperties) &&
                m_connection.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"));
}

StatusNotifierWatcher::~StatusNotifierWatcher()
{
    m_connection.unregisterObject(QStringLiteral("/StatusNotifierWatcher"));
    m_connection.unregisterService(QStringLiteral("org.kde.StatusNotifierWatcher"));
    // Qt keeps connections by name for the whole process, so this must be the name the constructor
    // used.
    QDBusConnection::disconnectFromBus(QStringLiteral("e2e-status-notifier-watcher"));
}

void StatusNotifierWatcher::RegisterStatusNotifierItem(const QString& service)
{
    // An item that registers twice is listed once, at its first place, yet the signal goes out
    // both times.
    if (!m_items.contains(service))
        m_items.append(service);
    emit StatusNotifierItemRegistered(service);
}

void StatusNotifierWatcher::RegisterStatusNotifierHost(const QString&)
{
    emit StatusNotifierHostRegistered();
}

// Asks the item for its Menu property and keeps service and path only on success, so a failed try
// can be repeated. After a success, items that register later are not looked at.
bool TrayMenuClient::locateMenu()
{
    if (!m_menuPath.isEmpty())
        return true;
    const QStringList items = m_watcher.RegisteredStatusNotifierItems();
    if (items.isEmpty()) {
        m_lastError = QStringLiteral("no tray item has registered");
        return false;
    }
    // An item registers by its bus name (its object at /StatusNotifierItem)
    // or by a name followed by its object path.
    QString service = items.last();
    QString itemPath = QStringLiteral("/StatusNotifierItem");
    // ":1.42/org/item" splits into the service ":1.42" and the path "/org/item".
    if (const qsizetype slash = service.indexOf(QLatin1Char('/')); slash > 0) {
        itemPath = service.mid(slash);
        service = service.left(slash);
    }
    QDBusMessage get = QDBusMessage::createMethodCall(
        service, itemPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << QStringLiteral("org.kde.StatusNotifierItem") << QStringLiteral("Menu");
    const QDBusMessage reply = m_watcher.connection().call(get, QDBus::Block, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        m_lastError = QStringLiteral("the item's Menu property could not be read: ") + reply.errorMessage();
        return false;
    }
    // Properties.Get wraps its result in a variant, so the object path has to be unwrapped first.
    const QVariant menu = reply.arguments().first().value<QDBusVariant>().variant();
    const QString path = menu.value<QDBusObjectPath>().path();
    if (path.isEmpty()) {
        m_lastError = QStringLiteral("the item exports no menu");
        return false;
    }
    m_service = service;
    m_menuPath = path;
    return true;
}

bool TrayMenuClient::isReady()
{
    return locateMenu();
}

QList<TrayMenuClient::Entry> TrayMenuClient::entries()
{
    QList<Entry> entries;
    if (!locateMenu())
        return entries;
    QDBusMessage show =
        QDBusMessage::createMethodCall(m_service, m_menuPath, kMenuInterface, QStringLiteral("AboutToShow"));
    // 0 names the root, the whole menu. The reply is not looked at: a menu that fails here may
    // still give its layout.
    show << 0;
    m_watcher.connection().call(show, QDBus::Block, 5000);
    QDBusMessage layout =
        QDBusMessage::createMethodCall(m_service, m_menuPath, kMenuInterface, QStringLiteral("GetLayout"));
    // Asks from the root, to any depth (-1), for every property (an empty list).
    layout << 0 << -1 << QStringList();
    const QDBusMessage reply = m_watcher.connection().call(layout, QDBus::Block, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 2) {
        m_lastError = QStringLiteral("GetLayout failed: ") + reply.errorMessage();
        return entries;
    }
    // GetLayout returns a revision number first and the layout second. An empty list can thus mean
    // a failure or a menu without entries.
    readLayout(reply.arguments().at(1).value<QDBusArgument>(), entries);
    return entries;
}

std::optional<TrayMenuClient::Entry> TrayMenuClient::entry(const QString& label)
{
    // Labels must match exactly, without underscores: "_Quit" is found as "Quit". The first usable
    // match wins.
    for (const Entry& entry : entries()) {
        if (entry.label == label && entry.visible && entry.enabled)
            return entry;
    }
    return std::nullopt;
}

bool TrayMenuClient::click(const QString& label)
{
    // This also fills in m_service and m_menuPath, which the call below needs, and takes the id
    // from a fresh layout.
    const std::optional<Entry> found = entry(label);
    if (!found) {
        m_lastError = QStringLiteral("no enabled entry \"%1\" in the tray menu").arg(label);
        return false;
    }
    QDBusMessage event = QDBusMessage::createMethodCall(m_service, m_menuPath, kMenuInterface, QStringLiteral("Event"));
    // The argument types must match the signature of Event: int, string, variant, unsigned int.
    // Hence the wrapped 0 and the cast of the time.
    event << found->id << QStringLiteral("clicked") << QVariant::fromValue(QDBusVariant(0))
          << uint(QDateTime::currentSecsSinceEpoch());
    const QDBusMessage reply = m_watcher.connection().call(event, QDBus::Block, 5000);
    // A reply shows that the call was taken, not that the entry's action has finished.
    if (reply.type() != QDBusMessage::ReplyMessage) {
        m_lastError = QStringLiteral("the click was refused: ") + reply.errorMessage();
        return false;
    }
    return true;
}

} // namespace velm::test
