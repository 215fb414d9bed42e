/*
 * Records accessibility events from the bus as a test would want to compare them, with kinds
 * spelled like "object:state-changed:focused". The constructor finds the accessibility bus through
 * the session bus and connects onSignal() to the event interfaces; listen() then registers the
 * wanted kinds with the registry. Signals reach onSignal() through the event loop, so events are
 * added to m_events only while that loop runs. For chosen kinds an AtspiClient with connections of
 * its own also looks up the source's name and role.
 */
#include "support/AtspiEventListener.h"

#include <QAtomicInt>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QDBusVariant>

#include <algorithm>

namespace velm::test {

namespace {

const QString kRegistry = QStringLiteral("org.a11y.atspi.Registry");
const QString kRegistryPath = QStringLiteral("/org/a11y/atspi/registry");
const QStringList kEventInterfaces = {QStringLiteral("org.a11y.atspi.Event.Object"),
                                      QStringLiteral("org.a11y.atspi.Event.Window"),
                                      QStringLiteral("org.a11y.atspi.Event.Focus")};

QString uniqueListenerConnectionName(const char* kind)
{
    // This counter is separate from the one behind AtspiClient's names and also starts at 0; the
    // "listener" part of the name keeps the two series from colliding.
    static QAtomicInt counter;
    return QStringLiteral("velm-test-atspi-listener-%1-%2").arg(QLatin1String(kind)).arg(counter.fetchAndAddRelaxed(1));
}

/// "PropertyChange" → "property-change", as listeners spell event kinds.
QString hyphenated(const QString& member)
{
    QString spelled;
    for (const QChar character : member) {
        // Each capital after the first character gets a hyphen, so a run of capitals is split
        // letter by letter: "ABChange" would become "a-b-change".
        if (character.isUpper() && !spelled.isEmpty())
            spelled += QLatin1Char('-');
        spelled += character.toLower();
    }
    return spelled;
}

} // namespace

AtspiEventListener::AtspiEventListener(const QString& sessionBusAddress, int timeoutMs)
    : m_sessionAddress(sessionBusAddress), m_sessionName(uniqueListenerConnectionName("session")),
      m_busName(uniqueListenerConnectionName("bus")), m_timeoutMs(timeoutMs)
{
    QDBusConnection session = QDBusConnection::connectToBus(sessionBusAddress, m_sessionName);
    if (!session.isConnected())
        return;
    const QDBusMessage request =
        QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                       QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
    const QDBusMessage reply = session.call(request, QDBus::Block, m_timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return;
    QDBusConnection bus = QDBusConnection::connectToBus(reply.arguments().first().toString(), m_busName);
    m_connected = bus.isConnected();
    // The empty service, path and signal name match any sender, object and signal, so one
    // connection per interface is enough. After a failure m_connected stays false and the
    // remaining interfaces are not tried.
    for (const QString& interface : kEventInterfaces)
        m_connected =
            m_connected && bus.connect(QString(), QString(), interface, QString(), this, SLOT(onSignal(QDBusMessage)));
}

AtspiEventListener::~AtspiEventListener()
{
    QDBusConnection::disconnectFromBus(m_busName);
    QDBusConnection::disconnectFromBus(m_sessionName);
}

bool AtspiEventListener::listen(const QStringList& kinds, const QStringList& described)
{
    if (!m_connected)
        return false;
    // This replaces the list of an earlier call, so a later call must name every prefix that is
    // still wanted.
    m_described = described;
    if (!described.isEmpty() && !m_reader)
        m_reader = std::make_unique<AtspiClient>(m_sessionAddress, m_timeoutMs);
    for (const QString& kind : kinds) {
        QDBusMessage request =
            QDBusMessage::createMethodCall(kRegistry, kRegistryPath, kRegistry, QStringLiteral("RegisterEvent"));
        request.setArguments({kind, QStringList(), QString()});
        const QDBusMessage reply = QDBusConnection(m_busName).call(request, QDBus::Block, m_timeoutMs);
        // The first kind that fails ends the loop, but kinds registered before it stay registered.
        if (reply.type() != QDBusMessage::ReplyMessage)
            return false;
    }
    return true;
}

bool AtspiEventListener::isRegistered(const QString& kind) const
{
    const QDBusMessage request =
        QDBusMessage::createMethodCall(kRegistry, kRegistryPath, kRegistry, QStringLiteral("GetRegisteredEvents"));
    const QDBusMessage reply = QDBusConnection(m_busName).call(request, QDBus::Block, m_timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    const QDBusArgument list = reply.arguments().first().value<QDBusArgument>();
    bool found = false;
    list.beginArray();
    while (!list.atEnd()) {
        QString bus, event;
        list.beginStructure();
        list >> bus >> event;
        list.endStructure();
        // Any client's registration counts, not only this listener's. The match is exact:
        // "object:state-changed" is not found when only "object:state-changed:focused" is
        // registered.
        found = found || event == kind;
    }
    list.endArray();
    return found;
}

void AtspiEventListener::onSignal(const QDBusMessage& message)
{
    // The last part of the interface name gives the family. Interface org.a11y.atspi.Event.Object,
    // member StateChanged and first argument "focused" make "object:state-changed:focused"; with
    // an empty first argument the kind ends after the member.
    const QString family = message.interface().section(QLatin1Char('.'), -1).toLower();
    const QVariantList arguments = message.arguments();
    Event event;
    event.kind = family + QLatin1Char(':') + hyphenated(message.member());
    const QString detail = arguments.isEmpty() ? QString() : arguments.first().toString();
    if (!detail.isEmpty())
        event.kind += QLatin1Char(':') + detail;
    event.detail1 = arguments.size() > 1 ? arguments.at(1).toInt() : 0;
    event.detail2 = arguments.size() > 2 ? arguments.at(2).toInt() : 0;
    event.source = {message.service(), message.path()};
    if (arguments.size() > 3) {
        const QVariant any = qvariant_cast<QDBusVariant>(arguments.at(3)).variant();
        if (any.canConvert<QDBusArgument>()) {
            const QDBusArgument reference = any.value<QDBusArgument>();
            // The fourth argument can hold data of various types. Only a (bus name, path)
            // structure is an object reference, and reading another layout as one would fail, so
            // the signature is checked first.
            if (reference.currentSignature() == QLatin1String("(so)")) {
                QString service;
                QDBusObjectPath path;
                reference.beginStructure();
                reference >> service >> path;
                reference.endStructure();
                event.object = AtspiNode{service, path.path()};
            }
        }
    }
    // Entries are prefixes: "object:state-changed" covers "object:state-changed:focused" too. With
    // an empty list nothing matches and no lookup is made.
    const bool described = std::any_of(m_described.cbegin(), m_described.cend(),
                                       [&](const QString& prefix) { return event.kind.startsWith(prefix); });
    if (described && m_reader) {
        // These blocking calls run when the signal is delivered, so they give the source's name
        // and role at that moment, not at the time of the event. If the source is gone, the name
        // is empty and the role 0.
        event.name = m_reader->name(event.source);
        event.role = m_reader->role(event.source);
    }
    m_events << event;
}

} // namespace velm::test
