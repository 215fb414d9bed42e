/*
 * Plays a desktop portal on a test bus: calls arrive on the handler's own thread, are recorded and
 * get what the test has scripted. A call whose options carry a handle_token is answered with a
 * request path and then a Response signal; one without a token gets an empty reply, which the test
 * can hold and release later. Answers, versions, calls and held messages are shared by both
 * threads, so they are touched only under m_lock.
 */
#include "ScriptedPortal.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>

namespace velm::test {

namespace {
const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");

// Turns a unique bus name into the form portal paths use: ":1.42" becomes "1_42". A caller can
// work out its request path the same way and listen there before it calls.
QString senderPart(QString sender)
{
    if (sender.startsWith(QLatin1Char(':')))
        sender.remove(0, 1);
    return sender.replace(QLatin1Char('.'), QLatin1Char('_'));
}

class PortalHandler final : public QDBusVirtualObject {
public:
    explicit PortalHandler(ScriptedPortal& portal) : m_portal(portal) {}

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        QDBusConnection bus = connection;
        // Whichever property is asked for, the answer is the version of the interface named in the
        // first argument. These calls aren't recorded.
        if (message.interface() == QLatin1String("org.freedesktop.DBus.Properties")) {
            const QString interface = message.arguments().value(0).toString();
            if (m_portal.interfaces().contains(interface))
                bus.send(message.createReply(QVariant::fromValue(QDBusVariant(m_portal.version(interface)))));
            else
                bus.send(message.createErrorReply(QDBusError::UnknownInterface, interface));
            return true;
        }
        if (!m_portal.interfaces().contains(message.interface())) {
            bus.send(message.createErrorReply(QDBusError::UnknownInterface, message.interface()));
            return true;
        }
        ScriptedPortal::Call call{message.interface(), message.member(), message.arguments()};
        m_portal.record(call);
        const QVariantMap options = call.options();
        const QString handleToken = options.value(QStringLiteral("handle_token")).toString();
        if (handleToken.isEmpty()) {
            // Only calls without a handle_token can be held; one with a token gets its request
            // path at once, even if its member is on the held list.
            if (!m_portal.holdReply(message))
                bus.send(message.createReply());
            return true;
        }
        const QString requestPath = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                                        .arg(senderPart(message.service()), handleToken);
        bus.send(message.createReply(QVariant::fromValue(QDBusObjectPath(requestPath))));
        ScriptedPortal::Answer answer = m_portal.answerFor(message.member());
        if (answer.silent)
            return true;
        // A session handle is made up only for a successful answer that names none: sender ":1.42"
        // with session_handle_token "s1" gets a path ending in "session/1_42/s1".
        if (message.member() == QLatin1String("CreateSession") &&
            !answer.results.contains(QStringLiteral("session_handle")) && answer.response == 0)
            answer.results.insert(QStringLiteral("session_handle"),
                                  QStringLiteral("/org/freedesktop/portal/desktop/session/%1/%2")
                                      .arg(senderPart(message.service()),
                                           options.value(QStringLiteral("session_handle_token")).toString()));
        QDBusMessage response = QDBusMessage::createSignal(
            requestPath, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
        response << answer.response << answer.results;
        bus.send(response);
        return true;
    }

private:
    ScriptedPortal& m_portal;
};

QVariantMap toMap(const QVariant& value)
{
    // A map that came over the bus is still marshalled in a QDBusArgument, which QVariant::toMap()
    // wouldn't unpack.
    if (value.userType() == qMetaTypeId<QDBusArgument>()) {
        const QDBusArgument argument = value.value<QDBusArgument>();
        if (argument.currentType() != QDBusArgument::MapType)
            return {};
        QVariantMap map;
        argument >> map;
        return map;
    }
    return value.toMap();
}
} // namespace

QVariantMap ScriptedPortal::Call::options() const
{
    // Searched from the back, since plain values may follow the options: with (session, options,
    // 3.0, 4.0) both numbers give empty maps and are passed over. So is an empty options map.
    for (auto it = arguments.rbegin(); it != arguments.rend(); ++it) {
        const QVariantMap map = toMap(*it);
        if (!map.isEmpty())
            return map;
    }
    return {};
}

// The connection name is fixed, so only one instance may live in a process at a time; a second
// would share the first one's connection.
ScriptedPortal::ScriptedPortal(const QString& busAddress, const QStringList& interfaces)
    : m_interfaces(interfaces), m_connectionName(QStringLiteral("scripted-portal")),
      m_connection(QDBusConnection::connectToBus(busAddress, m_connectionName))
{
    m_thread.start();
    m_handler = std::make_unique<PortalHandler>(*this);
    // Moved before it is registered, so that calls are handled in the portal's thread even while
    // the test's own thread blocks.
    m_handler->moveToThread(&m_thread);
    m_registered = m_connection.isConnected() && m_connection.registerService(kService) &&
                   m_connection.registerVirtualObject(kPath, static_cast<QDBusVirtualObject*>(m_handler.get()));
}

ScriptedPortal::~ScriptedPortal()
{
    // Calls are cut off first, then the thread is stopped: m_handler must not go while its thread
    // may still use it, and a QThread must not be destroyed while running.
    m_connection.unregisterObject(kPath);
    QDBusConnection::disconnectFromBus(m_connectionName);
    m_thread.quit();
    m_thread.wait();
}

void ScriptedPortal::setAnswer(const QString& member, Answer answer)
{
    QMutexLocker locker(&m_lock);
    m_answers.insert(member, std::move(answer));
}

ScriptedPortal::Answer ScriptedPortal::answerFor(const QString& member) const
{
    QMutexLocker locker(&m_lock);
    // Checked with contains() so that even an empty Answer scripted for Start replaces the
    // built-in one.
    if (m_answers.contains(member))
        return m_answers.value(member);
    if (member == QLatin1String("Start"))
        return {0, {{QStringLiteral("devices"), uint(7)}}};
    return {};
}

void ScriptedPortal::setVersion(const QString& interface, uint version)
{
    QMutexLocker locker(&m_lock);
    m_versions.insert(interface, version);
}

uint ScriptedPortal::version(const QString& interface) const
{
    QMutexLocker locker(&m_lock);
    return m_versions.value(interface, 1);
}

void ScriptedPortal::holdReplies(const QString& member)
{
    QMutexLocker locker(&m_lock);
    m_heldMembers.append(member);
}

bool ScriptedPortal::holdReply(const QDBusMessage& message)
{
    QMutexLocker locker(&m_lock);
    if (!m_heldMembers.contains(message.member()))
        return false;
    m_held.append(message);
    return true;
}

int ScriptedPortal::heldReplyCount() const
{
    QMutexLocker locker(&m_lock);
    return int(m_held.size());
}

// Indexes move up as replies go: with A and B held, releasing 0 answers A and makes B the new 0.
// An index out of range does nothing.
void ScriptedPortal::releaseHeldReply(int index, bool failed)
{
    QDBusMessage message;
    {
        QMutexLocker locker(&m_lock);
        if (index < 0 || index >= m_held.size())
            return;
        message = m_held.takeAt(index);
    }
    m_connection.send(failed ? message.createErrorReply(QDBusError::AccessDenied, QStringLiteral("refused"))
                             : message.createReply());
}

void ScriptedPortal::record(const Call& call)
{
    QMutexLocker locker(&m_lock);
    m_calls.append(call);
}

QList<ScriptedPortal::Call> ScriptedPortal::calls() const
{
    QMutexLocker locker(&m_lock);
    return m_calls;
}

QList<ScriptedPortal::Call> ScriptedPortal::callsOf(const QString& member) const
{
    QList<Call> matching;
    // calls() takes the lock and returns a copy. Holding m_lock here as well would hang, as QMutex
    // isn't recursive.
    for (const Call& call : calls())
        if (call.member == member)
            matching.append(call);
    return matching;
}

void ScriptedPortal::emitSignal(const QString& path, const QString& interface, const QString& member,
                                const QVariantList& arguments)
{
    QDBusMessage message = QDBusMessage::createSignal(path, interface, member);
    message.setArguments(arguments);
    m_connection.send(message);
}

} // namespace velm::test
