/*
 * Answers names such as AXRole or AXValue for one object of another application by asking it over
 * AT-SPI on D-Bus. attributeValue picks a reader for the name, and the readers go through invoke
 * and readProperty, which first look for an answer started by prefetchAttributes and otherwise ask
 * through the connection. Prefetched answers are used for 250 ms, called a moment here. The shared
 * connection remembers roles, texts and what an application lacks, so that later elements need
 * fewer messages. Failures travel as an AccessibilityError inside the read.
 */
#include "platform/linux/AtspiAccessibleElement.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QRectF>

#include <functional>

namespace velm {

namespace {

const QString kAccessible = QStringLiteral("org.a11y.atspi.Accessible");
const QString kComponent = QStringLiteral("org.a11y.atspi.Component");
const QString kText = QStringLiteral("org.a11y.atspi.Text");
const QString kAction = QStringLiteral("org.a11y.atspi.Action");
const QString kDocument = QStringLiteral("org.a11y.atspi.Document");
const QString kCollection = QStringLiteral("org.a11y.atspi.Collection");
constexpr uint32_t kCoordinatesOnScreen = 0;
constexpr int kCollectionMatchAll = 1;
constexpr int kCollectionMatchAny = 2;
constexpr uint32_t kCollectionSortCanonical = 1;

template <typename T> AccessibilityRead<T> failed(AccessibilityError error)
{
    return AccessibilityRead<T>::failure(error);
}

// An answer that arrived without an argument may carry no error of its own. It becomes `failure`
// here, so a read built by this function never claims to have failed with `none`.
template <typename T> AccessibilityRead<T> errorOrMissing(const QDBusMessage& reply)
{
    const AccessibilityError error = AtspiConnection::errorOf(reply);
    return failed<T>(error == AccessibilityError::none ? AccessibilityError::failure : error);
}

// Callers take arguments().first() right after this check, and first() must not be called on an
// empty list. A reply without arguments therefore counts as no reply.
bool isReply(const QDBusMessage& reply)
{
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty();
}

/// The match rule of Collection.GetMatches: states, attributes, roles and
/// interfaces, each with its own match type.
QVariant matchRule(const QList<uint32_t>& states, int stateMatch, const QList<uint32_t>& roles, int roleMatch)
{
    // The states travel as a bit set in two 32-bit words: state 35 sets bit 3 of word 1. State
    // numbers must stay below 64 and, with the four words further down, role numbers below 128, or
    // the index leaves the list.
    QList<int> stateWords(2, 0);
    for (uint32_t state : states)
        stateWords[int(state / 32)] |= int(1u << (state % 32));
    QList<int> roleWords(4, 0);
    for (uint32_t role : roles)
        roleWords[int(role / 32)] |= int(1u << (role % 32));
    // The order of the writes is the D-Bus signature of the rule: states, attributes, roles and
    // interfaces, each followed by its match type, then the flag that inverts the rule. The empty
    // map still needs its key and value types, because the signature contains them even when there
    // are no entries.
    QDBusArgument rule;
    rule.beginStructure();
    rule << stateWords << stateMatch;
    rule.beginMap(QMetaType::fromType<QString>(), QMetaType::fromType<QString>());
    rule.endMap();
    // No roles means any role. "Empty" would say the same to some toolkits, but
    // others read it as "an object without a role" and match nothing.
    rule << kCollectionMatchAll << roleWords << (roles.isEmpty() ? kCollectionMatchAll : roleMatch) << QStringList()
         << kCollectionMatchAll << false;
    rule.endStructure();
    return QVariant::fromValue(rule);
}

// Used both to list actions and to find the one to perform, so a name from actionNames() can be
// given back to performAction(). Unknown names pass through unchanged, with their case kept.
QString axActionName(const QString& name)
{
    const QString lower = name.toLower();
    if (lower == QLatin1String("press") || lower == QLatin1String("click") || lower == QLatin1String("activate") ||
        lower == QLatin1String("jump"))
        return QStringLiteral("AXPress");
    if (lower == QLatin1String("showmenu"))
        return QStringLiteral("AXShowMenu");
    return name;
}

/// The key of a Control shortcut, upper-cased ("Ctrl+V", "<Control>v",
/// "<Primary>v" and GTK's "mnemonic;sequence;shortcut" form).
QString commandKeyOf(const QString& binding)
{
    for (QString part : binding.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        part = part.trimmed();
        const bool control = part.contains(QLatin1String("Ctrl+"), Qt::CaseInsensitive) ||
                             part.contains(QLatin1String("<Control>"), Qt::CaseInsensitive) ||
                             part.contains(QLatin1String("<Primary>"), Qt::CaseInsensitive);
        if (!control)
            continue;
        // Keeps what follows the last "+" and then the last ">". For "p;<Alt>f:p;<Control>p" the
        // first two parts are skipped for want of Control and the third gives "P". A key with a
        // longer name, such as "Ctrl+F5", is no single character and is passed over.
        QString key = part.section(QLatin1Char('+'), -1).section(QLatin1Char('>'), -1);
        if (key.size() == 1)
            return key.toUpper();
    }
    return {};
}

} // namespace

// Turns a count of Unicode characters into an index into a QString, where a character outside the
// basic plane takes two units. In a text of "a", one emoji and "b", character offset 2 becomes
// index 3. A count past the end stops at the size, a negative one gives 0, and a lone surrogate
// counts as one character.
qsizetype utf16OffsetOfCharacter(const QString& text, qint64 characters)
{
    qsizetype offset = 0;
    for (qint64 counted = 0; counted < characters && offset < text.size(); ++counted)
        offset +=
            (text.at(offset).isHighSurrogate() && offset + 1 < text.size() && text.at(offset + 1).isLowSurrogate()) ? 2
                                                                                                                    : 1;
    return offset;
}

AtspiAccessibleElement::AtspiAccessibleElement(std::shared_ptr<AtspiConnection> connection,
                                               AtspiObjectReference reference, int timeoutMs)
    : m_connection(std::move(connection)), m_reference(std::move(reference)), m_timeoutMs(timeoutMs)
{
}

std::shared_ptr<AtspiAccessibleElement>
AtspiAccessibleElement::application(const std::shared_ptr<AtspiConnection>& connection, qint32 processIdentifier,
                                    int timeoutMs)
{
    if (!connection)
        return nullptr;
    // An empty bus name means no application on the accessibility bus was found for this process,
    // and the caller gets a null pointer instead of an element that could answer nothing.
    const QString busName = connection->applicationBusName(processIdentifier, timeoutMs);
    if (busName.isEmpty())
        return nullptr;
    return std::make_shared<AtspiAccessibleElement>(
        connection, AtspiObjectReference{busName, AtspiConnection::kRootPath}, timeoutMs);
}

void AtspiAccessibleElement::setMessagingTimeout(double seconds)
{
    // The cast cuts off fractions, so 0.0004 s would become 0 ms; the floor keeps it at 1.
    // Elements made from this one afterwards inherit the new value, while those made before keep
    // theirs.
    m_timeoutMs = std::max(1, int(seconds * 1000.0));
}

namespace {
/// Prefetched answers describe one moment; later reads ask again.
constexpr qint64 kPrefetchValidityMs = 250;
// A key in the table of prefetched calls, not a D-Bus name. Its prefix keeps it apart from the
// "interface.method" and "property:interface.name" keys in the same table.
const QString kAllAccessibleProperties = QStringLiteral("properties:org.a11y.atspi.Accessible");

QVariant unwrapped(QVariant value)
{
    // A variant may itself hold a variant, so the wrappers are peeled until a plain value is left.
    while (value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

/// The a{sv} answer of Properties.GetAll, by property name.
QHash<QString, QVariant> propertyMap(const QVariant& argument)
{
    QHash<QString, QVariant> properties;
    // The map may arrive already converted by Qt or still as a raw D-Bus argument, and both forms
    // are read. Any other type gives an empty map, which later reads as "property not included".
    if (argument.userType() == QMetaType::QVariantMap) {
        const QVariantMap map = argument.toMap();
        for (auto it = map.constBegin(); it != map.constEnd(); ++it)
            properties.insert(it.key(), unwrapped(it.value()));
    } else if (argument.userType() == qMetaTypeId<QDBusArgument>()) {
        // The const matters: on a non-const QDBusArgument the compiler would pick the writing
        // forms of beginMapEntry() and endMap() and the reading would go wrong.
        const QDBusArgument map = argument.value<QDBusArgument>();
        map.beginMap();
        while (!map.atEnd()) {
            QString key;
            QDBusVariant value;
            map.beginMapEntry();
            map >> key >> value;
            map.endMapEntry();
            properties.insert(key, unwrapped(value.variant()));
        }
        map.endMap();
    }
    return properties;
}
} // namespace

// Looks for an answer in three places: a call prefetched under this very name, then the combined
// property answer for object attributes, and last a new call that waits up to the element's
// timeout.
QDBusMessage AtspiAccessibleElement::invoke(const QString& interface, const QString& method,
                                            const QVariantList& arguments) const
{
    // The key holds no arguments, so a prefetched method must be called with the same ones
    // everywhere. GetExtents is the only one that has any, and it gets kCoordinatesOnScreen in
    // both places. A new prefetch with varying arguments would hand one caller the answer meant
    // for another.
    if (!m_prefetched.isEmpty() && arguments.size() <= 1) {
        const auto it = m_prefetched.constFind(interface + QLatin1Char('.') + method);
        if (it != m_prefetched.constEnd() && m_prefetchedAt.isValid() &&
            m_prefetchedAt.elapsed() < kPrefetchValidityMs) {
            // Copies of a QDBusPendingCall share one call. The first reader waits for the answer;
            // later readers of the same moment get it at once.
            QDBusPendingCall pending = *it;
            pending.waitForFinished();
            return pending.reply();
        }
    }
    // Object attributes are also the Accessible property "Attributes", so the GetAll answer can
    // stand in for the method call.
    if (interface == kAccessible && method == QLatin1String("GetAttributes") && arguments.isEmpty())
        if (auto answer = prefetchedAccessibleProperty(QStringLiteral("Attributes")))
            return *answer;
    return m_connection->call(m_reference, interface, method, arguments, m_timeoutMs);
}

QDBusMessage AtspiAccessibleElement::readProperty(const QString& interface, const QString& name) const
{
    if (!m_prefetched.isEmpty()) {
        const auto it = m_prefetched.constFind(QStringLiteral("property:") + interface + QLatin1Char('.') + name);
        if (it != m_prefetched.constEnd() && m_prefetchedAt.isValid() &&
            m_prefetchedAt.elapsed() < kPrefetchValidityMs) {
            QDBusPendingCall pending = *it;
            pending.waitForFinished();
            // Properties.Get delivers its value inside a D-Bus variant, so the raw prefetched
            // reply has to be unwrapped before readers look at its first argument.
            return AtspiConnection::unwrapProperty(pending.reply());
        }
    }
    if (interface == kAccessible)
        if (auto answer = prefetchedAccessibleProperty(name))
            return *answer;
    return m_connection->property(m_reference, interface, name, m_timeoutMs);
}

// No value means "not known from here, ask singly". A returned message is final for the caller,
// whether it is an answer or the error of an application that stayed silent.
std::optional<QDBusMessage> AtspiAccessibleElement::prefetchedAccessibleProperty(const QString& name) const
{
    if (m_prefetched.isEmpty() || !m_prefetchedAt.isValid() || m_prefetchedAt.elapsed() >= kPrefetchValidityMs)
        return std::nullopt;
    const auto it = m_prefetched.constFind(kAllAccessibleProperties);
    if (it == m_prefetched.constEnd())
        return std::nullopt;
    QDBusPendingCall pending = *it;
    pending.waitForFinished();
    const QDBusMessage reply = pending.reply();
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        // A silent application would not answer the single reads either; any
        // other refusal leaves them to ask one by one.
        if (AtspiConnection::errorOf(reply) == AccessibilityError::cannotComplete)
            return reply;
        return std::nullopt;
    }
    // The answer is taken apart on the first read and kept for the rest of the moment, since
    // several attributes are looked up in it. prefetchAttributes() drops it together with the
    // calls it came from.
    if (!m_prefetchedProperties)
        m_prefetchedProperties = propertyMap(reply.arguments().first());
    // A property the toolkit left out of GetAll is not treated as empty; the caller goes on to ask
    // for it by name.
    const auto value = m_prefetchedProperties->constFind(name);
    if (value == m_prefetchedProperties->constEnd())
        return std::nullopt;
    // Wraps the value in a reply of its own, so that readers handle it like the answer to a single
    // call.
    return reply.createReply(QVariantList{*value});
}

// Starts the calls the named attributes will need without waiting for their answers, so they run
// side by side. Asking for AXEnabled, AXPosition and AXActions' neighbours one after another would
// cost a round trip apiece; here the later reads collect what is already under way. Names without
// a branch below are ignored.
void AtspiAccessibleElement::prefetchAttributes(const QStringList& names)
{
    // Calls already started for this moment are kept.
    if (!m_prefetchedAt.isValid() || m_prefetchedAt.elapsed() >= kPrefetchValidityMs) {
        // Everything tied to the old moment goes at once. A parsed map, child list or text left
        // behind would be served as if it belonged to the new calls.
        m_prefetched.clear();
        m_prefetchedProperties.reset();
        m_prefetchedChildren.reset();
        m_momentName.reset();
        m_momentDescription.reset();
        m_prefetchedAt.start();
        // Read from the connection's clock before any call goes out. stringProperty() passes it to
        // rememberText(), so a stored text carries the time it was asked for, not the later time
        // it was read.
        m_prefetchedAtMs = m_connection->elapsedMs();
    }
    const auto start = [&](const QString& interface, const QString& method, const QVariantList& arguments = {}) {
        const QString key = interface + QLatin1Char('.') + method;
        // One call serves all attributes that need it: AXPosition and AXSize share a GetExtents,
        // AXEnabled and AXFocused a GetState. Without the check a second name would send the same
        // message again.
        if (!m_prefetched.contains(key))
            m_prefetched.insert(key, m_connection->asyncCall(m_reference, interface, method, arguments, m_timeoutMs));
    };
    const auto startProperty = [&](const QString& interface, const QString& name) {
        const QString key = QStringLiteral("property:") + interface + QLatin1Char('.') + name;
        if (!m_prefetched.contains(key))
            m_prefetched.insert(key,
                                m_connection->asyncCall(m_reference, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                        QStringLiteral("Get"), {interface, name}, m_timeoutMs));
    };
    // Name, description and object attributes in one message where the
    // toolkit answers them together.
    const bool together = m_connection->readsPropertiesTogether(m_reference.busName, m_timeoutMs);
    const auto startAll = [&] {
        if (!m_prefetched.contains(kAllAccessibleProperties))
            m_prefetched.insert(kAllAccessibleProperties,
                                m_connection->asyncCall(m_reference, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                        QStringLiteral("GetAll"), {kAccessible}, m_timeoutMs));
    };
    for (const QString& name : names) {
        if (name == QLatin1String("AXRole") || name == QLatin1String("AXSubrole")) {
            // Only text roles need the states to name their role; an
            // unknown role asks for them once it turns out to be one.
            if (!m_role)
                if (const auto remembered = m_connection->rememberedRole(m_reference)) {
                    // The flag records that this role came from memory and not from the object
                    // itself; roleValue() then wants proof that the object still answers.
                    m_role = remembered;
                    m_roleRemembered = true;
                }
            if (!m_role)
                start(kAccessible, QStringLiteral("GetRole"));
            else if (name == QLatin1String("AXRole") && (isTextRole(*m_role) || *m_role == atspi::rolePasswordText))
                start(kAccessible, QStringLiteral("GetState"));
        } else if (together &&
                   (name == QLatin1String("AXTitle") || name == QLatin1String("AXDescription") ||
                    name == QLatin1String("AXPlaceholderValue") || name == QLatin1String("AXDOMClassList") ||
                    name == QLatin1String("AXRoleDescription") || name == QLatin1String("AXIdentifier"))) {
            // This branch has to stand before the single ones for the same names. When the toolkit
            // answers GetAll, they are never reached, and one message covers title, description
            // and object attributes.
            startAll();
        } else if (name == QLatin1String("AXPosition") || name == QLatin1String("AXSize")) {
            start(kComponent, QStringLiteral("GetExtents"), {kCoordinatesOnScreen});
        } else if (name == QLatin1String("AXEnabled") || name == QLatin1String("AXFocused") ||
                   name == QLatin1String("AXEditable") || name == QLatin1String("AXSingleLine")) {
            start(kAccessible, QStringLiteral("GetState"));
        } else if (name == QLatin1String("AXTitle")) {
            // No message is needed if the name was already taken from memory in this moment or can
            // be taken now. Otherwise the property is asked for, and the answer may be remembered
            // for the next time.
            if (!m_momentName && !takeRememberedText(AtspiConnection::Text::name))
                startProperty(kAccessible, QStringLiteral("Name"));
        } else if (name == QLatin1String("AXDescription")) {
            if (!m_momentDescription && !takeRememberedText(AtspiConnection::Text::description))
                startProperty(kAccessible, QStringLiteral("Description"));
        } else if (name == QLatin1String("AXPlaceholderValue") || name == QLatin1String("AXDOMClassList") ||
                   name == QLatin1String("AXRoleDescription")) {
            // objectAttributes() answers such an application with an empty set without asking, so
            // a call started here would never be read.
            if (!m_connection->skipsObjectAttributes(m_reference.busName))
                start(kAccessible, QStringLiteral("GetAttributes"));
        } else if (name == QLatin1String("AXIdentifier")) {
            if (!m_connection->lacksAccessibleId(m_reference.busName))
                startProperty(kAccessible, QStringLiteral("AccessibleId"));
            // identifier() falls back on the "id" object attribute when AccessibleId gives
            // nothing, so both questions are started together and the fallback costs no further
            // wait.
            start(kAccessible, QStringLiteral("GetAttributes"));
        } else if (name == QLatin1String("AXURL") || name == QLatin1String("AXDocumentURL")) {
            start(kDocument, QStringLiteral("GetAttributes"));
        } else if (name == QLatin1String("AXChildren")) {
            start(kAccessible, QStringLiteral("GetChildren"));
        } else if (name == QLatin1String("actions")) {
            start(kAction, QStringLiteral("GetActions"));
        }
    }
}

std::shared_ptr<AtspiAccessibleElement> AtspiAccessibleElement::elementFor(const AtspiObjectReference& reference) const
{
    // The new element shares the connection and the current timeout, but starts without a role or
    // prefetched answers.
    return std::make_shared<AtspiAccessibleElement>(m_connection, reference, m_timeoutMs);
}

// Asks at most once successfully per element: first its own copy, then the connection's memory,
// then the object. A failed read is not stored, so the next call tries again.
AccessibilityRead<uint32_t> AtspiAccessibleElement::role()
{
    if (m_role)
        return {*m_role};
    if (const auto remembered = m_connection->rememberedRole(m_reference)) {
        m_role = remembered;
        m_roleRemembered = true;
        return {*m_role};
    }
    const QDBusMessage reply = invoke(kAccessible, QStringLiteral("GetRole"));
    if (!isReply(reply))
        return errorOrMissing<uint32_t>(reply);
    m_role = reply.arguments().first().toUInt();
    // Kept by object reference, so another element for the same object can skip the question.
    m_connection->rememberRole(m_reference, *m_role);
    return {*m_role};
}

AccessibilityRead<atspi::StateSet> AtspiAccessibleElement::states()
{
    const QDBusMessage reply = invoke(kAccessible, QStringLiteral("GetState"));
    if (!isReply(reply))
        return errorOrMissing<atspi::StateSet>(reply);
    QList<uint> words;
    const QVariant argument = reply.arguments().first();
    if (argument.userType() == qMetaTypeId<QDBusArgument>())
        argument.value<QDBusArgument>() >> words;
    else
        words = argument.value<QList<uint>>();
    atspi::StateSet states;
    // Word 0 holds states 0 to 31 and word 1 states 32 to 63, so a second word of 8 sets state 35.
    // The cast must come before the shift, as shifting a 32-bit value by 32 is undefined. Further
    // words are ignored and missing ones leave their states unset.
    for (int i = 0; i < words.size() && i < 2; ++i)
        states.bits |= uint64_t(words[i]) << (32 * i);
    return {states};
}

std::optional<AccessibilityError> AtspiAccessibleElement::momentRefusal() const
{
    // One answer of the moment tells: an object that vanished or hangs
    // answers nothing at all.
    for (auto it = m_prefetched.cbegin(); it != m_prefetched.cend(); ++it) {
        QDBusPendingCall pending = *it;
        pending.waitForFinished();
        const AccessibilityError error = AtspiConnection::errorOf(pending.reply());
        // Just these two errors speak against the object. Any other one, such as an unknown
        // method, still shows that something answered, and the remembered value may be used.
        if (error == AccessibilityError::cannotComplete || error == AccessibilityError::invalidElement)
            return error;
        break;
    }
    return std::nullopt;
}

bool AtspiAccessibleElement::takeRememberedText(AtspiConnection::Text text)
{
    // Texts are taken from memory only for a known role that is neither a text role nor a password
    // field. The role is not asked for here, so the order of the names given to
    // prefetchAttributes() counts: with AXRole before AXTitle, a remembered role is in place when
    // the title is looked up.
    if (!m_role || isTextRole(*m_role) || *m_role == atspi::rolePasswordText || !m_connection->remembersTexts())
        return false;
    auto remembered = m_connection->rememberedText(m_reference, text);
    if (!remembered)
        return false;
    (text == AtspiConnection::Text::name ? m_momentName : m_momentDescription) = std::move(remembered);
    return true;
}

AccessibilityRead<QString> AtspiAccessibleElement::stringProperty(const QString& interface, const QString& name)
{
    // Name and Description are the two properties the connection remembers; every other property
    // goes straight to readProperty().
    const bool isName = interface == kAccessible && name == QLatin1String("Name");
    const bool isDescription = interface == kAccessible && name == QLatin1String("Description");
    const bool ofMoment = m_prefetchedAt.isValid() && m_prefetchedAt.elapsed() < kPrefetchValidityMs;
    // A remembered text needs at least one call of this moment to vouch for it. With nothing
    // prefetched there is no such witness, and the property is read from the object.
    if (ofMoment && (isName || isDescription) && !m_prefetched.isEmpty()) {
        // A remembered text, confirmed by an answer of this moment.
        if (const std::optional<QString>& remembered = isName ? m_momentName : m_momentDescription) {
            if (const auto refusal = momentRefusal()) {
                // The object is gone or silent, so its texts are dropped and the caller gets the
                // refusal instead of an old name.
                m_connection->forgetTexts(m_reference);
                return failed<QString>(*refusal);
            }
            if (remembered->isEmpty())
                return failed<QString>(AccessibilityError::noValue);
            return {*remembered};
        }
    }
    const QDBusMessage reply = readProperty(interface, name);
    if (!isReply(reply))
        return errorOrMissing<QString>(reply);
    const QString value = reply.arguments().first().toString();
    // Stored only when a single prefetched call for this property exists, because the time stamp
    // belongs to that question. A text from the combined answer is not stored. An empty text is
    // stored as well, which spares asking again for a name that is not there.
    if (ofMoment && (isName || isDescription) &&
        m_prefetched.contains(QStringLiteral("property:") + interface + QLatin1Char('.') + name))
        m_connection->rememberText(m_reference,
                                   isName ? AtspiConnection::Text::name : AtspiConnection::Text::description, value,
                                   m_prefetchedAtMs);
    // An empty string is reported as `noValue`, so callers never receive an empty text as a
    // success.
    if (value.isEmpty())
        return failed<QString>(AccessibilityError::noValue);
    return {value};
}

AccessibilityRead<QHash<QString, QString>> AtspiAccessibleElement::objectAttributes()
{
    // Gives an empty set and not an error, so readers that look for one attribute end in
    // `noValue`, as they would after a real answer without it.
    if (m_connection->skipsObjectAttributes(m_reference.busName))
        return {QHash<QString, QString>()};
    const QDBusMessage reply = invoke(kAccessible, QStringLiteral("GetAttributes"));
    if (!isReply(reply))
        return errorOrMissing<QHash<QString, QString>>(reply);
    QHash<QString, QString> attributes;
    const QVariant argument = reply.arguments().first();
    if (argument.userType() == qMetaTypeId<QDBusArgument>()) {
        const QDBusArgument map = argument.value<QDBusArgument>();
        map.beginMap();
        while (!map.atEnd()) {
            QString key, value;
            map.beginMapEntry();
            map >> key >> value;
            map.endMapEntry();
            attributes.insert(key, value);
        }
        map.endMap();
    }
    // Reached only after a successful reply: a timeout or a refusal must not count as "this
    // application has no attributes".
    m_connection->noteObjectAttributes(m_reference.busName, attributes.isEmpty());
    return {attributes};
}

AccessibilityRead<AccessibleElementList> AtspiAccessibleElement::children(int maxCount, bool showingOnly)
{
    // Only the complete, unfiltered list may be kept. A list cut at `maxCount` or reduced to
    // showing children would otherwise be handed to a later caller as the whole.
    const bool whole = !showingOnly && maxCount == std::numeric_limits<int>::max();
    const bool ofMoment = whole && m_prefetchedAt.isValid() && m_prefetchedAt.elapsed() < kPrefetchValidityMs &&
                          m_prefetched.contains(kAccessible + QStringLiteral(".GetChildren"));
    // Gives back the same element objects within a moment, so roles and answers the children have
    // already fetched stay with them.
    if (ofMoment && m_prefetchedChildren)
        return {*m_prefetchedChildren};
    const QDBusMessage reply = invoke(kAccessible, QStringLiteral("GetChildren"));
    if (!isReply(reply))
        return errorOrMissing<AccessibleElementList>(reply);
    AccessibleElementList list;
    for (const AtspiObjectReference& reference : atspiObjectReferences(reply.arguments().first())) {
        // Counts the children kept so far, not those looked at, so null references and hidden
        // children use up none of the limit.
        if (int(list.size()) >= maxCount)
            break;
        if (reference.isNull())
            continue;
        auto child = elementFor(reference);
        if (showingOnly) {
            // This costs a GetState message per child, which is why the filter is optional. A
            // child whose states cannot be read is left out, since nothing shows that it is
            // visible.
            const auto childStates = child->states();
            if (childStates.failed() || !childStates.value->has(atspi::stateShowing))
                continue;
        }
        list.push_back(std::move(child));
    }
    if (ofMoment)
        m_prefetchedChildren = list;
    return {std::move(list)};
}

AccessibilityRead<QRectF> AtspiAccessibleElement::extents()
{
    const QDBusMessage reply = invoke(kComponent, QStringLiteral("GetExtents"), {kCoordinatesOnScreen});
    if (!isReply(reply))
        return errorOrMissing<QRectF>(reply);
    const QVariant argument = reply.arguments().first();
    if (argument.userType() != qMetaTypeId<QDBusArgument>())
        return failed<QRectF>(AccessibilityError::failure);
    int x = 0, y = 0, width = 0, height = 0;
    // Const for the same reason as in propertyMap(): beginStructure() on a non-const argument
    // would begin writing.
    const QDBusArgument structure = argument.value<QDBusArgument>();
    structure.beginStructure();
    structure >> x >> y >> width >> height;
    structure.endStructure();
    return {QRectF(x, y, width, height)};
}

bool AtspiAccessibleElement::isPassword()
{
    const auto ownRole = role();
    return !ownRole.failed() && *ownRole.value == atspi::rolePasswordText;
}

AccessibilityRead<QString> AtspiAccessibleElement::text()
{
    const QDBusMessage count = readProperty(kText, QStringLiteral("CharacterCount"));
    if (!isReply(count))
        return errorOrMissing<QString>(count);
    // GetText wants an end offset, so the character count is read first and passed on. With two
    // arguments the call also skips the prefetch table.
    const QDBusMessage reply = invoke(kText, QStringLiteral("GetText"), {0, count.arguments().first().toInt()});
    if (!isReply(reply))
        return errorOrMissing<QString>(reply);
    return {reply.arguments().first().toString()};
}

AccessibilityRead<TextRange> AtspiAccessibleElement::selection()
{
    // The text is needed even though only a range is returned: offsets are converted or clamped
    // against it.
    const auto content = text();
    if (content.failed())
        return failed<TextRange>(content.error);
    qint64 start = 0, end = 0;
    const QDBusMessage selections = invoke(kText, QStringLiteral("GetNSelections"));
    // Only the first selection is used. With none, or if the count cannot be read, the caret
    // position stands in as an empty range, so a field without selected text still reports where
    // typing would go.
    if (isReply(selections) && selections.arguments().first().toInt() > 0) {
        const QDBusMessage reply = invoke(kText, QStringLiteral("GetSelection"), {0});
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 2)
            return errorOrMissing<TextRange>(reply);
        start = reply.arguments().at(0).toInt();
        end = reply.arguments().at(1).toInt();
    } else {
        const QDBusMessage caret = readProperty(kText, QStringLiteral("CaretOffset"));
        if (!isReply(caret))
            return errorOrMissing<TextRange>(caret);
        start = end = caret.arguments().first().toInt();
    }
    // A negative offset or an end before the start describes no place in the text and is reported
    // as `noValue`, before either value is used as an index.
    if (start < 0 || end < start)
        return failed<TextRange>(AccessibilityError::noValue);
    // AT-SPI counts characters; Qt's bridge already counts UTF-16 units.
    if (m_connection->countsOffsetsInUtf16(m_reference.busName, m_timeoutMs)) {
        // The offsets already fit QString and are only held inside the text: with size 5, start 3
        // and end 9 become location 3, length 2.
        const qsizetype size = content.value->size();
        const qsizetype from = std::min<qsizetype>(start, size);
        return {TextRange{from, std::min<qsizetype>(end, size) - from}};
    }
    // For one emoji followed by "ab", characters 1 to 3 become indices 2 to 4, hence location 2
    // and length 2. The length is taken after conversion, because the selected characters may
    // themselves take two units.
    const qsizetype from = utf16OffsetOfCharacter(*content.value, start);
    return {TextRange{from, utf16OffsetOfCharacter(*content.value, end) - from}};
}

AccessibilityRead<QList<QStringList>> AtspiAccessibleElement::actions()
{
    const QDBusMessage reply = invoke(kAction, QStringLiteral("GetActions"));
    if (!isReply(reply))
        return errorOrMissing<QList<QStringList>>(reply);
    QList<QStringList> list;
    const QVariant argument = reply.arguments().first();
    // An answer that is no D-Bus array is read as "no actions", not as an error.
    if (argument.userType() != qMetaTypeId<QDBusArgument>())
        return {list};
    const QDBusArgument array = argument.value<QDBusArgument>();
    array.beginArray();
    while (!array.atEnd()) {
        QString name, description, binding;
        array.beginStructure();
        array >> name >> description >> binding;
        array.endStructure();
        // The position in this list is the action's number in DoAction and GetKeyBinding. Dropping
        // or sorting entries here would make callers trigger the wrong action.
        list.append({name, description, binding});
    }
    array.endArray();
    return {list};
}

AccessibilityRead<QString> AtspiAccessibleElement::stringAttribute(const QString& name)
{
    const Value read = attributeValue(name);
    if (read.failed())
        return failed<QString>(read.error);
    // Only a value held as a string is passed on; numbers, lists and elements are not turned into
    // text.
    if (const auto* text = std::get_if<QString>(&*read.value))
        return {*text};
    return {};
}

AccessibilityRead<bool> AtspiAccessibleElement::boolAttribute(const QString& name)
{
    const Value read = attributeValue(name);
    if (read.failed())
        return failed<bool>(read.error);
    if (const auto* flag = std::get_if<bool>(&*read.value))
        return {*flag};
    return {};
}

std::optional<TextRange> AtspiAccessibleElement::selectedTextRange()
{
    // selection() reads the field's whole text to place the offsets, so a password field is turned
    // away before it is called.
    if (isPassword())
        return std::nullopt;
    const auto range = selection();
    return range.failed() ? std::nullopt : range.value;
}

// Sends each name to its reader and wraps the result in the common value type. Errors keep their
// meaning on the way: `noValue` says the object has nothing to give, `attributeUnsupported` that
// the name or the role is not served, and errors from the bus are passed on as they came.
AccessibilityRead<AccessibilityValue> AtspiAccessibleElement::attributeValue(const QString& name)
{
    if (name == QLatin1String("AXRole"))
        return roleValue();
    if (name == QLatin1String("AXSubrole")) {
        const auto ownRole = role();
        if (ownRole.failed())
            return failed<AccessibilityValue>(ownRole.error);
        const QString subrole = axSubroleOf(*ownRole.value);
        return subrole.isEmpty() ? failed<AccessibilityValue>(AccessibilityError::noValue) : Value{subrole};
    }
    if (name == QLatin1String("AXPosition") || name == QLatin1String("AXSize")) {
        const auto frame = extents();
        if (frame.failed())
            return failed<AccessibilityValue>(frame.error);
        if (name == QLatin1String("AXPosition"))
            return {frame.value->topLeft()};
        return {frame.value->size()};
    }
    if (name == QLatin1String("AXTitle")) {
        const auto ownRole = role();
        // A label's name is its text, which the application reads as its value.
        if (!ownRole.failed() && (*ownRole.value == atspi::roleLabel || *ownRole.value == atspi::roleStatic))
            return failed<AccessibilityValue>(AccessibilityError::noValue);
        const auto title = stringProperty(kAccessible, QStringLiteral("Name"));
        return title.failed() ? failed<AccessibilityValue>(title.error) : Value{*title.value};
    }
    if (name == QLatin1String("AXDescription")) {
        const auto description = stringProperty(kAccessible, QStringLiteral("Description"));
        return description.failed() ? failed<AccessibilityValue>(description.error) : Value{*description.value};
    }
    if (name == QLatin1String("AXValue") || name == QLatin1String("AXSelectedText") ||
        name == QLatin1String("AXSelectedTextRange") || name == QLatin1String("AXNumberOfCharacters"))
        return textAttribute(name);
    if (name == QLatin1String("AXPlaceholderValue")) {
        const auto attributes = objectAttributes();
        if (attributes.failed())
            return failed<AccessibilityValue>(attributes.error);
        const QString placeholder = attributes.value->value(QStringLiteral("placeholder-text"));
        return placeholder.isEmpty() ? failed<AccessibilityValue>(AccessibilityError::noValue) : Value{placeholder};
    }
    if (name == QLatin1String("AXRoleDescription")) {
        // A page's own role description (aria-roledescription); the toolkit's
        // localised role names say nothing a reader can use.
        const auto attributes = objectAttributes();
        if (attributes.failed())
            return failed<AccessibilityValue>(attributes.error);
        const QString description = attributes.value->value(QStringLiteral("roledescription"));
        return description.isEmpty() ? failed<AccessibilityValue>(AccessibilityError::noValue) : Value{description};
    }
    if (name == QLatin1String("AXDOMClassList")) {
        const auto attributes = objectAttributes();
        if (attributes.failed())
            return failed<AccessibilityValue>(attributes.error);
        // Presence is tested apart from content: a missing "class" is `noValue`, while an empty
        // one gives an empty list. Otherwise "btn  primary" becomes "btn" and "primary", the
        // double space adding no empty entry.
        if (!attributes.value->contains(QStringLiteral("class")))
            return failed<AccessibilityValue>(AccessibilityError::noValue);
        return {attributes.value->value(QStringLiteral("class")).split(QLatin1Char(' '), Qt::SkipEmptyParts)};
    }
    if (name == QLatin1String("AXEnabled") || name == QLatin1String("AXFocused") ||
        name == QLatin1String("AXEditable") || name == QLatin1String("AXSingleLine")) {
        const auto stateSet = states();
        if (stateSet.failed())
            return failed<AccessibilityValue>(stateSet.error);
        // Either state is enough, so an object that reports just one of the two still counts as
        // enabled.
        if (name == QLatin1String("AXEnabled"))
            return {stateSet.value->has(atspi::stateEnabled) || stateSet.value->has(atspi::stateSensitive)};
        if (name == QLatin1String("AXFocused"))
            return {stateSet.value->has(atspi::stateFocused)};
        if (name == QLatin1String("AXSingleLine"))
            return {stateSet.value->has(atspi::stateSingleLine)};
        return {stateSet.value->has(atspi::stateEditable)};
    }
    if (name == QLatin1String("AXIdentifier"))
        return identifier();
    if (name == QLatin1String("AXChildren") || name == QLatin1String("AXVisibleChildren")) {
        // The whole list can come from the moment's stored children. The visible one is filtered
        // anew and asks each child for its states.
        auto list = children(std::numeric_limits<int>::max(), name == QLatin1String("AXVisibleChildren"));
        return list.failed() ? failed<AccessibilityValue>(list.error) : Value{std::move(*list.value)};
    }
    if (name == QLatin1String("AXParent")) {
        const QDBusMessage reply = readProperty(kAccessible, QStringLiteral("Parent"));
        if (!isReply(reply))
            return errorOrMissing<AccessibilityValue>(reply);
        const AtspiObjectReference parent = atspiObjectReference(reply.arguments().first());
        // The root path on another bus name is the desktop above the applications, so the climb
        // ends there with `noValue`. The root path on the object's own bus name is its application
        // and is a valid parent.
        if (parent.isNull() || (parent.path == AtspiConnection::kRootPath && parent.busName != m_reference.busName))
            return failed<AccessibilityValue>(AccessibilityError::noValue);
        return {AccessibleElementPtr(elementFor(parent))};
    }
    if (name == QLatin1String("AXFocusedUIElement"))
        return focusedElement();
    if (name == QLatin1String("AXFocusedWindow"))
        return focusedWindow();
    if (name == QLatin1String("AXWindows"))
        return windows();
    if (name == QLatin1String("AXMenuBar"))
        return menuBar();
    if (name == QLatin1String("AXURL") || name == QLatin1String("AXDocumentURL"))
        return documentUrl();
    if (name == QLatin1String("AXMenuItemCmdChar"))
        return commandCharacter();
    return failed<AccessibilityValue>(AccessibilityError::attributeUnsupported);
}

AccessibilityRead<AccessibilityValue> AtspiAccessibleElement::roleValue()
{
    const auto ownRole = role();
    if (ownRole.failed())
        return failed<AccessibilityValue>(ownRole.error);
    if (m_roleRemembered && m_prefetchedAt.isValid() && m_prefetchedAt.elapsed() < kPrefetchValidityMs) {
        // A remembered role says nothing about the object now: an object that
        // vanished or hangs must answer no role, as when it was asked.
        if (const auto refusal = momentRefusal()) {
            m_connection->forgetRole(m_reference);
            m_connection->forgetTexts(m_reference);
            return failed<AccessibilityValue>(*refusal);
        }
    }
    atspi::StateSet stateSet;
    // Only text and password roles have their states read before the role is named; for the rest
    // an empty set is passed, which saves a message per element.
    if (isTextRole(*ownRole.value) || *ownRole.value == atspi::rolePasswordText) {
        const auto read = states();
        if (read.failed())
            return failed<AccessibilityValue>(read.error);
        stateSet = *read.value;
    }
    return {axRoleOf(*ownRole.value, stateSet)};
}

AccessibilityRead<AccessibilityValue> AtspiAccessibleElement::textAttribute(const QString& name)
{
    const auto ownRole = role();
    if (ownRole.failed())
        return failed<AccessibilityValue>(ownRole.error);
    // A password field's text is a secret: it is never read, so it can reach
    // no prompt, log or file.
    if (*ownRole.value == atspi::rolePasswordText)
        return failed<AccessibilityValue>(AccessibilityError::attributeUnsupported);
    if (name == QLatin1String("AXValue") &&
        (*ownRole.value == atspi::roleLabel || *ownRole.value == atspi::roleStatic)) {
        // The counterpart of AXTitle, which gives `noValue` for these two roles: a label's text
        // appears once, as its value.
        const auto label = stringProperty(kAccessible, QStringLiteral("Name"));
        return label.failed() ? failed<AccessibilityValue>(label.error) : Value{*label.value};
    }
    // Any element may be asked for a value, so other roles answer that there is none. Selection
    // and character count do not apply to them at all, hence the different error.
    if (!isTextRole(*ownRole.value))
        return failed<AccessibilityValue>(name == QLatin1String("AXValue") ? AccessibilityError::noValue
                                                                           : AccessibilityError::attributeUnsupported);
    const auto content = text();
    if (content.failed())
        return failed<AccessibilityValue>(content.error);
    if (name == QLatin1String("AXValue"))
        return {*content.value};
    // Counted in UTF-16 units, the same measure as the ranges from selection(), and not in AT-SPI
    // characters.
    if (name == QLatin1String("AXNumberOfCharacters"))
        return {qint64(content.value->size())};
    const auto range = selection();
    if (range.failed())
        return failed<AccessibilityValue>(range.error);
    if (name == QLatin1String("AXSelectedTextRange"))
        return {*range.value};
    // Works because the range is already in QString units; raw AT-SPI offsets would cut at the
    // wrong place after an emoji.
    return {content.value->mid(range.value->location, range.value->length)};
}

AccessibilityRead<AccessibilityValue> AtspiAccessibleElement::identifier()
{
    if (!m_connection->lacksAccessibleId(m_reference.busName)) {
        const auto id = stringProperty(kAccessible, QStringLiteral("AccessibleId"));
        if (!id.failed())
            return {*id.value};
        // Only these two errors mark the application, and the mark holds for all its objects on
        // this bus name. An empty id or a timeout says nothing about the toolkit and leaves the
        // question open for the next element.
        if (id.error == AccessibilityError::attributeUnsupported || id.error == AccessibilityError::invalidElement)
            m_connection->markAccessibleIdMissing(m_reference.busName);
    }
    // Reached after any failure above, including an empty AccessibleId, so the "id" attribute is
    // always the second source.
    const auto attributes = objectAttributes();
    if (attributes.failed())
        return failed<AccessibilityValue>(attributes.error);
    const QString id = attributes.value->value(QStringLiteral("id"));
    return id.isEmpty() ? failed<AccessibilityValue>(AccessibilityError::noValue) : Value{id};
}

// Walks the tree below this element depth first and returns the first match, or null if there is
// none, a limit is reached or the application falls silent. The element itself is not tested.
// Callers look at their deadline afterwards to tell "not found" from "out of time".
AccessibleElementPtr
AtspiAccessibleElement::searchShowing(const std::function<bool(uint32_t, atspi::StateSet)>& matches,
                                      QDeadlineTimer deadline, bool throughVisible)
{
    std::vector<std::shared_ptr<AtspiAccessibleElement>> stack;
    const auto pushChildren = [&](const std::shared_ptr<AtspiAccessibleElement>& element) {
        const auto list = element->children(kSearchNodeLimit, false);
        if (list.failed())
            return;
        // Pushed in reverse, because the stack gives back the last one first: children A, B, C go
        // in as C, B, A, and A is visited next, followed by its own children before B.
        for (auto it = list.value->rbegin(); it != list.value->rend(); ++it)
            stack.push_back(std::static_pointer_cast<AtspiAccessibleElement>(*it));
    };
    // The lambda needs a shared pointer. The copy carries this element's prefetched calls with it,
    // so a GetChildren already under way is used.
    auto self = std::make_shared<AtspiAccessibleElement>(*this);
    pushChildren(self);
    int visited = 0;
    // The node limit ends walks through huge or circular trees, the deadline walks through slow
    // ones. A single call is bounded by the next step, so the loop cannot hang on one object.
    while (!stack.empty() && visited < kSearchNodeLimit && !deadline.hasExpired()) {
        auto element = std::move(stack.back());
        stack.pop_back();
        ++visited;
        // Gives a call no more than the time left: with a timeout of 100 ms and 30 ms remaining it
        // gets 30, and never less than 1.
        element->m_timeoutMs = int(std::clamp<qint64>(deadline.remainingTime(), 1, m_timeoutMs));
        const auto elementRole = element->role();
        const auto elementStates = element->states();
        if (elementRole.failed() || elementStates.failed()) {
            if (elementRole.error == AccessibilityError::cannotComplete ||
                elementStates.error == AccessibilityError::cannotComplete)
                return nullptr; // the application does not answer: stop asking it
            continue;
        }
        if (matches(*elementRole.value, *elementStates.value)) {
            // The caller gets the element with the full timeout. The shortened one suited this
            // walk and would also pass to the elements made from it.
            element->m_timeoutMs = m_timeoutMs;
            return element;
        }
        // Branches that are not showing are left out, which keeps the walk short. Windows are
        // entered whatever their states say. The match is tested earlier, so a found element need
        // not be showing itself; the way down to it had to pass this check.
        if (elementStates.value->has(atspi::stateShowing) || isWindowRole(*elementRole.value) ||
            (throughVisible && elementStates.value->has(atspi::stateVisible)))
            pushChildren(element);
    }
    return nullptr;
}

AccessibilityRead<AccessibilityValue> AtspiAccessibleElement::focusedElement()
{
    // Started before the Collection attempt, so both ways of searching share one budget of two
    // timeouts.
    const QDeadlineTimer deadline(2 * m_timeoutMs);
    // Toolkits with the Collection interface find the focus in one message.
    if (!m_connection->isCollectionUnsupported(m_reference.busName)) {
        const QDBusMessage reply =
            invoke(kCollection, QStringLiteral("GetMatches"),
                   {matchRule({atspi::stateFocused}, kCollectionMatchAll, {}, kCollectionMatchAll),
                    kCollectionSortCanonical, 1, true});
        if (isReply(reply)) {
            const auto found = atspiObjectReferences(reply.arguments().first());
            if (!found.isEmpty() && !found.first().isNull())
                return {AccessibleElementPtr(elementFor(found.first()))};
            // An empty result is a full answer: the toolkit searched and nothing has the focus.
            // The slower walk is not tried.
            return failed<AccessibilityValue>(AccessibilityError::noValue);
        }
        // Toolkits without Collection answer with "unknown method" or, like
        // Qt, "unknown object"; only silence ends the attempt.
        const AccessibilityError error = AtspiConnection::errorOf(reply);
        if (error == AccessibilityError::cannotComplete)
            return failed<AccessibilityValue>(error);
        // Remembered by bus name, so later searches in this application go straight to the walk,
        // and searchVisibleControls() gives up at once.
        m_connection->markCollectionUnsupported(m_reference.busName);
    }
    AccessibleElementPtr focusedWindowElement;
    auto found = searchShowing(
        [&](uint32_t role, atspi::StateSet states) {
            if (!states.has(atspi::stateFocused))
                return false;
            // A window may report the focus along with the control inside it. It is passed over so
            // that the walk goes on to the control.
            if (isWindowRole(role))
                return false;
            return true;
        },
        // Only where it shows can anything have the focus, but GTK 4 says
        // so of its windows alone.
        deadline, true);
    if (found)
        return {found};
    // Running out of time is kept apart from finding nothing, so a slow application is not
    // reported as having no focus.
    if (deadline.hasExpired())
        return failed<AccessibilityValue>(AccessibilityError::cannotComplete);
    return failed<AccessibilityValue>(AccessibilityError::noValue);
}

AccessibilityRead<AccessibilityValue> AtspiAccessibleElement::windows()
{
    const auto list = children(kSearchNodeLimit, false);
    if (list.failed())
        return failed<AccessibilityValue>(list.error);
    // Each look at an application's tree starts here: what it changed
    // before this answer is known now, so nothing remembered from before
    // the change is used.
    m_connection->takeChanges();
    AccessibleElementList result;
    for (const auto& child : *list.value) {
        // The cast holds because children() creates its list through elementFor(), which makes
        // this type alone. A child whose role cannot be read is skipped and does not fail the
        // list.
        const auto childRole = static_cast<AtspiAccessibleElement&>(*child).role();
        if (!childRole.failed() && isWindowRole(*childRole.value))
            result.push_back(child);
    }
    return {std::move(result)};
}

AccessibilityRead<AccessibilityValue> AtspiAccessibleElement::focusedWindow()
{
    const auto list = windows();
    if (list.failed())
        return list;
    for (const auto& window : std::get<AccessibleElementList>(*list.value)) {
        const auto windowStates = static_cast<AtspiAccessibleElement&>(*window).states();
        // The first window marked active wins. A window that does not give its states is passed
        // over, and if none is active the answer is `noValue`, not a guess.
        if (!windowStates.failed() && windowStates.value->has(atspi::stateActive))
            return {window};
    }
    return failed<AccessibilityValue>(AccessibilityError::noValue);
}

AccessibilityRead<AccessibilityValue> AtspiAccessibleElement::menuBar()
{
    // Menu bars live inside the windows on Linux; take the active window's.
    std::shared_ptr<AtspiAccessibleElement> scope = std::make_shared<AtspiAccessibleElement>(*this);
    const auto ownRole = role();
    // Only an application object is narrowed to its active window; any other element is searched
    // as it is. Without an active window the scope stays the whole application.
    if (!ownRole.failed() && *ownRole.value == atspi::roleApplication) {
        const auto window = focusedWindow();
        if (!window.failed())
            scope = std::static_pointer_cast<AtspiAccessibleElement>(std::get<AccessibleElementPtr>(*window.value));
    }
    // Started after the window was found, so the search has its four timeouts to itself.
    const QDeadlineTimer deadline(4 * m_timeoutMs);
    auto found =
        scope->searchShowing([](uint32_t role, atspi::StateSet) { return role == atspi::roleMenuBar; }, deadline);
    if (!found)
        return failed<AccessibilityValue>(deadline.hasExpired() ? AccessibilityError::cannotComplete
                                                                : AccessibilityError::noValue);
    return {found};
}

AccessibilityRead<AccessibilityValue> AtspiAccessibleElement::documentUrl()
{
    // Document and Accessible both have a GetAttributes method. The prefetch key includes the
    // interface, so their answers are not mixed up.
    const QDBusMessage reply = invoke(kDocument, QStringLiteral("GetAttributes"));
    if (!isReply(reply))
        return errorOrMissing<AccessibilityValue>(reply);
    const QVariant argument = reply.arguments().first();
    if (argument.userType() != qMetaTypeId<QDBusArgument>())
        return failed<AccessibilityValue>(AccessibilityError::noValue);
    QHash<QString, QString> attributes;
    const QDBusArgument map = argument.value<QDBusArgument>();
    map.beginMap();
    while (!map.atEnd()) {
        QString key, value;
        map.beginMapEntry();
        map >> key >> value;
        map.endMapEntry();
        attributes.insert(key, value);
    }
    map.endMap();
    // Gecko names the page's address DocURL, Chromium URI or URL.
    for (const char* key : {"DocURL", "URI", "URL"}) {
        const QString url = attributes.value(QLatin1String(key));
        // A missing key gives an empty string too, so both a missing and an empty entry lead on to
        // the next name.
        if (!url.isEmpty())
            return {url};
    }
    return failed<AccessibilityValue>(AccessibilityError::noValue);
}

AccessibilityRead<AccessibilityValue> AtspiAccessibleElement::commandCharacter()
{
    const auto list = actions();
    if (list.failed())
        return failed<AccessibilityValue>(list.error);
    // Stops at the first action with a Control shortcut on a single character. Actions with other
    // shortcuts or none are passed over.
    for (int i = 0; i < list.value->size(); ++i) {
        QString binding = list.value->at(i).value(2);
        // Qt leaves the list's binding empty and answers GetKeyBinding.
        if (binding.isEmpty()) {
            // One message per action without a binding. A failure leaves the binding empty, and
            // the loop moves on to the next action.
            const QDBusMessage reply = invoke(kAction, QStringLiteral("GetKeyBinding"), {i});
            if (isReply(reply))
                binding = reply.arguments().first().toString();
        }
        const QString key = commandKeyOf(binding);
        if (!key.isEmpty())
            return {key};
    }
    return failed<AccessibilityValue>(AccessibilityError::noValue);
}

AccessibilityRead<QStringList> AtspiAccessibleElement::actionNames()
{
    const auto list = actions();
    if (list.failed())
        return failed<QStringList>(list.error);
    QStringList names;
    for (const QStringList& action : *list.value)
        names.append(axActionName(action.value(0)));
    return {names};
}

AccessibilityError AtspiAccessibleElement::performAction(const QString& action)
{
    const auto list = actions();
    if (list.failed())
        return list.error;
    for (int i = 0; i < list.value->size(); ++i) {
        // Several toolkit names can map to the same one: for an object offering "click" and
        // "press", AXPress runs whichever is listed first.
        if (axActionName(list.value->at(i).value(0)) != action)
            continue;
        const QDBusMessage reply = invoke(kAction, QStringLiteral("DoAction"), {i});
        if (!isReply(reply))
            return errorOrMissing<bool>(reply).error;
        // The call can arrive and still be turned down; the boolean in the answer decides, not the
        // mere reply.
        return reply.arguments().first().toBool() ? AccessibilityError::none : AccessibilityError::failure;
    }
    return AccessibilityError::attributeUnsupported;
}

AccessibilityError AtspiAccessibleElement::grabFocus()
{
    const QDBusMessage reply = invoke(kComponent, QStringLiteral("GrabFocus"));
    if (!isReply(reply))
        return errorOrMissing<bool>(reply).error;
    // As with DoAction, a reply of false means the object refused the focus.
    return reply.arguments().value(0).toBool() ? AccessibilityError::none : AccessibilityError::failure;
}

AccessibilityRead<AccessibleElementPtr> AtspiAccessibleElement::elementAtPosition(QPointF point)
{
    const auto ownRole = role();
    if (ownRole.failed())
        return failed<AccessibleElementPtr>(ownRole.error);
    AccessibleElementList scopes;
    // An application has no frame of its own to test, so its windows are tried in listed order.
    // Any other element is the single starting point.
    if (*ownRole.value == atspi::roleApplication) {
        const auto list = windows();
        if (list.failed())
            return failed<AccessibleElementPtr>(list.error);
        scopes = std::get<AccessibleElementList>(*list.value);
    } else {
        scopes.push_back(std::make_shared<AtspiAccessibleElement>(*this));
    }
    for (const auto& scope : scopes) {
        auto current = std::static_pointer_cast<AtspiAccessibleElement>(scope);
        if (const auto frame = current->extents(); frame.failed() || !frame.value->contains(point))
            continue;
        // Goes one level deeper per answer. The bound ends the descent if objects keep naming one
        // another in a circle.
        for (int depth = 0; depth < 64; ++depth) {
            const QDBusMessage reply = current->invoke(kComponent, QStringLiteral("GetAccessibleAtPoint"),
                                                       {int(point.x()), int(point.y()), kCoordinatesOnScreen});
            // An error in the descent is not passed on: the frame already contains the point, so
            // the deepest element reached so far is a usable answer.
            if (!isReply(reply))
                break;
            const AtspiObjectReference next = atspiObjectReference(reply.arguments().first());
            // A null reference or the object naming itself means there is nothing deeper at this
            // point. Bus name and path together are compared, since paths repeat between
            // applications.
            if (next.isNull() || next.busName + next.path == current->identity())
                break;
            current = elementFor(next);
        }
        return {AccessibleElementPtr(current)};
    }
    return failed<AccessibleElementPtr>(AccessibilityError::noValue);
}

AccessibilityRead<AccessibleElementList> AtspiAccessibleElement::searchVisibleControls(int maxCount)
{
    // There is no tree walk to fall back on here; `attributeUnsupported` tells the caller that
    // this way of searching is not available.
    if (m_connection->isCollectionUnsupported(m_reference.busName))
        return failed<AccessibleElementList>(AccessibilityError::attributeUnsupported);
    using namespace atspi;
    const QList<uint32_t> roles{rolePushButton, roleToggleButton, roleCheckBox, roleRadioButton, roleComboBox, roleLink,
                                roleImage,      roleEntry,        roleText,     roleSpinButton,  roleSlider};
    // Both states must be set but any one of the roles is enough, hence the two match types. The
    // limit goes along in the message, so the application cuts the list itself.
    const QDBusMessage reply =
        invoke(kCollection, QStringLiteral("GetMatches"),
               {matchRule({stateShowing, stateVisible}, kCollectionMatchAll, roles, kCollectionMatchAny),
                kCollectionSortCanonical, maxCount, true});
    if (!isReply(reply)) {
        // Silence may pass, so it leaves no mark. Any other failed or empty reply is taken as
        // lacking Collection and is remembered for the application.
        if (AtspiConnection::errorOf(reply) == AccessibilityError::cannotComplete)
            return errorOrMissing<AccessibleElementList>(reply);
        m_connection->markCollectionUnsupported(m_reference.busName);
        return failed<AccessibleElementList>(AccessibilityError::attributeUnsupported);
    }
    AccessibleElementList list;
    for (const AtspiObjectReference& reference : atspiObjectReferences(reply.arguments().first()))
        if (!reference.isNull())
            list.push_back(elementFor(reference));
    return {std::move(list)};
}

} // namespace velm
