/*
 * Carries messages to applications on the accessibility bus and remembers parts of their answers,
 * so that a tree can be read again with fewer round trips. Roles and texts are keyed by bus name
 * plus object path and expire by age on one clock started in the constructor. Texts are kept only
 * while a change listener runs: remembersTexts() starts it, and takeChanges() then drops what
 * events have named, so it has to run before remembered texts are relied on. Errors come back as
 * ordinary replies, which errorOf() sorts into the application's own error kinds.
 */
#include "platform/linux/AtspiConnection.h"

#include "platform/linux/AtspiChangeListener.h"
#include "platform/linux/AtspiRoles.h"

#include <QAtomicInteger>
#include <QDBusArgument>
#include <QDBusVariant>

namespace velm {

namespace {

// Atomic, so threads opening connections at the same time still get different names.
QAtomicInteger<int> connectionCount;

QVariant unwrapVariant(QVariant value)
{
    // Variants can be nested: one holding a variant that holds "OK" takes two turns and yields
    // "OK".
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

} // namespace

std::shared_ptr<AtspiConnection> AtspiConnection::open(int timeoutMs)
{
    return open(QDBusConnection::sessionBus(), timeoutMs);
}

std::shared_ptr<AtspiConnection> AtspiConnection::open(QDBusConnection session, int timeoutMs)
{
    // Every failure from here on gives null, so callers have a single case to check.
    if (!session.isConnected())
        return nullptr;
    QDBusMessage request =
        QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                       QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
    // The accessibility bus is separate from the session bus, which is only asked for its address.
    const QDBusMessage reply = session.call(request, QDBus::Block, timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return nullptr;
    const QString address = reply.arguments().first().toString();
    if (address.isEmpty())
        return nullptr;
    // Qt returns the existing connection when a name is used twice, so each gets its own:
    // velm-atspi-0, then velm-atspi-1. The destructor recognises connections opened here by this
    // prefix.
    const QString name = QStringLiteral("velm-atspi-%1").arg(connectionCount.fetchAndAddRelaxed(1));
    QDBusConnection bus = QDBusConnection::connectToBus(address, name);
    if (!bus.isConnected()) {
        // Qt keeps a named connection registered even when connecting failed, so the name is
        // released here.
        QDBusConnection::disconnectFromBus(name);
        return nullptr;
    }
    return std::make_shared<AtspiConnection>(bus);
}

AtspiConnection::AtspiConnection(QDBusConnection bus) : m_bus(std::move(bus))
{
    m_clock.start();
}

std::optional<uint32_t> AtspiConnection::rememberedRole(const AtspiObjectReference& object) const
{
    const auto it = m_roles.constFind(object.busName + object.path);
    // An expired entry is passed over but left in place; the next rememberRole() for the object
    // overwrites it.
    if (it == m_roles.constEnd() || m_clock.elapsed() - it->readAtMs >= kRoleMemoryMs)
        return std::nullopt;
    return it->role;
}

bool AtspiConnection::skipsObjectAttributes(const QString& busName) const
{
    const auto it = m_attributeAnswers.constFind(busName);
    // Reading attributes is skipped only for an application that has never given any and whose run
    // of empty answers completed recently. One non-empty answer rules out skipping for that bus
    // name for good.
    return it != m_attributeAnswers.constEnd() && !it->answeredAny && it->trustedSinceMs &&
           m_clock.elapsed() - *it->trustedSinceMs < kRoleMemoryMs;
}

void AtspiConnection::noteObjectAttributes(const QString& busName, bool empty)
{
    AttributeAnswers& answers = m_attributeAnswers[busName];
    if (!empty) {
        answers.answeredAny = true;
        return;
    }
    // Once the trust has aged out, a full new run of empty answers is needed before reads are
    // skipped again.
    if (answers.trustedSinceMs && m_clock.elapsed() - *answers.trustedSinceMs >= kRoleMemoryMs)
        answers.trustedSinceMs.reset();
    if (++answers.emptyInARow >= kEmptyAttributeReads) {
        answers.emptyInARow = 0;
        answers.trustedSinceMs = m_clock.elapsed();
    }
}

void AtspiConnection::rememberRole(const AtspiObjectReference& object, uint32_t role)
{
    // Text and password roles are not stored. rememberText() wants a stored role, so an object
    // seen only with such a role has no name or description kept either.
    if (isTextRole(role) || role == atspi::rolePasswordText)
        return;
    // Bounded: a huge or ever-changing tree starts the memory afresh.
    constexpr qsizetype kMostRemembered = 50000;
    if (m_roles.size() >= kMostRemembered)
        m_roles.clear();
    m_roles.insert(object.busName + object.path, {role, m_clock.elapsed()});
}

bool AtspiConnection::remembersTexts()
{
    if (!m_textMemoryWanted)
        return false;
    // Set before the listener is built, so a listener that could not start is not tried again on
    // this connection. The time also marks the earliest question whose answer rememberText()
    // accepts.
    if (!m_listeningSinceMs) {
        m_listeningSinceMs = m_clock.elapsed();
        // Asked within a capture: bounded like its messages.
        m_listener = std::make_unique<AtspiChangeListener>(m_bus, 250);
        // Without a listener no change would be heard, so rememberedText() and rememberText() both
        // do nothing from then on.
        if (!m_listener->isListening())
            m_listener.reset();
    }
    return m_listener != nullptr;
}

void AtspiConnection::takeChanges()
{
    if (!m_listener)
        return;
    // Can block for up to the listener's default of 200 ms while its thread catches up with events
    // already read.
    const AtspiChangeListener::Changes changes = m_listener->takeChanges();
    // Set when too many objects changed to list them or the wait ran out; what changed is then
    // unknown, so everything is forgotten.
    if (changes.all) {
        m_texts.clear();
        m_roles.clear();
        return;
    }
    // A changed role is asked again too.
    for (const QString& object : changes.objects) {
        // The listener builds its keys the same way, sender plus path: ":1.5" and "/a/7" give
        // ":1.5/a/7" on both sides. Changing the key in one place alone would leave stale entries
        // behind.
        m_texts.remove(object);
        m_roles.remove(object);
    }
}

std::optional<QString> AtspiConnection::rememberedText(const AtspiObjectReference& object, Text text) const
{
    if (!m_listener)
        return std::nullopt;
    const QString key = object.busName + object.path;
    const auto it = m_texts.constFind(key);
    if (it == m_texts.constEnd())
        return std::nullopt;
    // Name and description are read separately and carry their own times, so one can be missing or
    // expired while the other still serves. A remembered empty string counts as a value.
    const auto& value = text == Text::name ? it->name : it->description;
    const qint64 readAtMs = text == Text::name ? it->nameAtMs : it->descriptionAtMs;
    if (!value || m_clock.elapsed() - readAtMs >= kRoleMemoryMs)
        return std::nullopt;
    return value;
}

void AtspiConnection::rememberText(const AtspiObjectReference& object, Text text, const QString& value,
                                   qint64 askedAtMs)
{
    // An answer to a question asked before listening began may have changed without an event being
    // heard, so it is not kept.
    if (!m_listener || !m_listeningSinceMs || askedAtMs < *m_listeningSinceMs)
        return;
    const QString key = object.busName + object.path;
    const auto role = m_roles.constFind(key);
    // Only objects with a stored role get their texts kept, which carries the exclusions of
    // rememberRole() over to texts.
    if (role == m_roles.constEnd())
        return;
    constexpr qsizetype kMostRemembered = 50000;
    if (m_texts.size() >= kMostRemembered)
        m_texts.clear();
    RememberedTexts& texts = m_texts[key];
    // Kept from when it was asked: a change after that and before the
    // answer came is told by an event, taken later.
    (text == Text::name ? texts.name : texts.description) = value;
    (text == Text::name ? texts.nameAtMs : texts.descriptionAtMs) = askedAtMs;
}

AtspiConnection::~AtspiConnection()
{
    // The listener unsubscribes from the bus and stops its thread as it goes, so it has to go
    // before the connection is closed.
    m_listener.reset();
    // A connection handed in by a caller under another name is left open, as it may be in use
    // elsewhere.
    if (m_bus.name().startsWith(QLatin1String("velm-atspi-")))
        QDBusConnection::disconnectFromBus(m_bus.name());
}

QDBusMessage AtspiConnection::call(const AtspiObjectReference& target, const QString& interface, const QString& method,
                                   const QVariantList& arguments, int timeoutMs) const
{
    QDBusMessage message = QDBusMessage::createMethodCall(target.busName, target.path, interface, method);
    message.setArguments(arguments);
    ++m_messagesSent;
    // A blocking call with a limit: libdbus gives up at the limit and drops
    // the late reply, so a hung application costs no more than this.
    return m_bus.call(message, QDBus::Block, std::max(1, timeoutMs));
}

QDBusPendingCall AtspiConnection::asyncCall(const AtspiObjectReference& target, const QString& interface,
                                            const QString& method, const QVariantList& arguments, int timeoutMs) const
{
    QDBusMessage message = QDBusMessage::createMethodCall(target.busName, target.path, interface, method);
    message.setArguments(arguments);
    ++m_messagesSent;
    // Returns at once; the limit runs from sending, so several calls sent together wait side by
    // side rather than one after another.
    return m_bus.asyncCall(message, std::max(1, timeoutMs));
}

QDBusMessage AtspiConnection::unwrapProperty(QDBusMessage reply)
{
    // Errors and empty replies pass through untouched, so errorOf() still works on the result.
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
        reply.setArguments({unwrapVariant(reply.arguments().first())});
    return reply;
}

QDBusMessage AtspiConnection::property(const AtspiObjectReference& target, const QString& interface,
                                       const QString& name, int timeoutMs) const
{
    return unwrapProperty(call(target, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                               {interface, name}, timeoutMs));
}

QString AtspiConnection::applicationBusName(qint32 processIdentifier, int timeoutMs)
{
    // The bus daemon answers this rather than the application, so a hung application does not hold
    // it up.
    const auto isOwnedBy = [&](const QString& busName) {
        QDBusMessage request = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixProcessID"));
        request.setArguments({busName});
        const QDBusMessage reply = m_bus.call(request, QDBus::Block, std::max(1, timeoutMs));
        return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
               qint64(reply.arguments().first().toUInt()) == processIdentifier;
    };
    // A remembered name is checked on each use, since the application may have quit and its
    // process number may now belong to another. The limit applies to each message, not to the
    // whole search: with a stale name and five applications listed, up to seven calls are made.
    if (const QString known = m_busNameByProcess.value(processIdentifier); !known.isEmpty()) {
        if (isOwnedBy(known))
            return known;
        m_busNameByProcess.remove(processIdentifier);
    }
    const QDBusMessage reply = call({kRegistryName, kRootPath}, QStringLiteral("org.a11y.atspi.Accessible"),
                                    QStringLiteral("GetChildren"), {}, timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    for (const AtspiObjectReference& application : atspiObjectReferences(reply.arguments().first())) {
        if (isOwnedBy(application.busName)) {
            m_busNameByProcess.insert(processIdentifier, application.busName);
            return application.busName;
        }
    }
    return {};
}

QString AtspiConnection::toolkitName(const QString& busName, int timeoutMs)
{
    if (const auto it = m_toolkitByBusName.constFind(busName); it != m_toolkitByBusName.constEnd())
        return *it;
    const QDBusMessage reply = property({busName, kRootPath}, QStringLiteral("org.a11y.atspi.Application"),
                                        QStringLiteral("ToolkitName"), timeoutMs);
    // A failed read is not stored, so the next call asks again; an empty name that was really
    // answered is stored.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    const QString name = reply.arguments().first().toString();
    m_toolkitByBusName.insert(busName, name);
    return name;
}

bool AtspiConnection::countsOffsetsInUtf16(const QString& busName, int timeoutMs)
{
    // When the toolkit cannot be read the name is empty, and the answer is false for this call
    // only.
    return toolkitName(busName, timeoutMs).compare(QLatin1String("Qt"), Qt::CaseInsensitive) == 0;
}

bool AtspiConnection::readsPropertiesTogether(const QString& busName, int timeoutMs)
{
    if (const auto it = m_propertiesTogetherByBusName.constFind(busName);
        it != m_propertiesTogetherByBusName.constEnd())
        return *it;
    // An application that does not tell its toolkit is not asked again.
    const bool together = toolkitName(busName, timeoutMs).compare(QLatin1String("Chromium"), Qt::CaseInsensitive) == 0;
    m_propertiesTogetherByBusName.insert(busName, together);
    return together;
}

AccessibilityError AtspiConnection::errorOf(const QDBusMessage& reply)
{
    if (reply.type() != QDBusMessage::ErrorMessage)
        return AccessibilityError::none;
    const QString name = reply.errorName();
    // A call that ran out of time is kept apart from the other errors: AtspiActiveApplication
    // leaves an application out of its lookups on this result alone.
    if (name == QLatin1String("org.freedesktop.DBus.Error.NoReply") ||
        name == QLatin1String("org.freedesktop.DBus.Error.Timeout") ||
        name == QLatin1String("org.freedesktop.DBus.Error.TimedOut"))
        return AccessibilityError::cannotComplete;
    if (name == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod") ||
        name == QLatin1String("org.freedesktop.DBus.Error.UnknownInterface") ||
        name == QLatin1String("org.freedesktop.DBus.Error.UnknownProperty") ||
        name == QLatin1String("org.freedesktop.DBus.Error.InvalidArgs") ||
        name == QLatin1String("org.freedesktop.DBus.Error.NotSupported"))
        return AccessibilityError::attributeUnsupported;
    if (name == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
        name == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner") ||
        name == QLatin1String("org.freedesktop.DBus.Error.UnknownObject"))
        return AccessibilityError::invalidElement;
    if (name == QLatin1String("org.freedesktop.DBus.Error.Disconnected"))
        return AccessibilityError::apiDisabled;
    // Any error name not listed above ends here.
    return AccessibilityError::failure;
}

AtspiObjectReference atspiObjectReference(const QVariant& argument)
{
    if (argument.userType() != qMetaTypeId<QDBusArgument>())
        return {};
    // Has to stay const: on a non-const QDBusArgument, beginStructure() is the overload that
    // writes instead of reading.
    const QDBusArgument structure = argument.value<QDBusArgument>();
    AtspiObjectReference reference;
    QDBusObjectPath path;
    structure.beginStructure();
    // Values come out in the order they were sent, bus name first and then object path.
    structure >> reference.busName >> path;
    structure.endStructure();
    reference.path = path.path();
    return reference;
}

QList<AtspiObjectReference> atspiObjectReferences(const QVariant& argument)
{
    QList<AtspiObjectReference> references;
    // An argument that is not a raw D-Bus value gives an empty list, the same as an application
    // without children.
    if (argument.userType() != qMetaTypeId<QDBusArgument>())
        return references;
    const QDBusArgument list = argument.value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) {
        AtspiObjectReference reference;
        QDBusObjectPath path;
        list.beginStructure();
        list >> reference.busName >> path;
        list.endStructure();
        reference.path = path.path();
        references.append(reference);
    }
    list.endArray();
    return references;
}

} // namespace velm
