/*
 * Reads and drives an application's accessibility tree through blocking D-Bus calls. The
 * constructor asks the session bus for the accessibility bus's address and opens a second
 * connection there; after that a node is no more than a bus name and an object path. Nothing read
 * from the tree is cached, so each answer is fetched anew and may differ from the one before.
 * Requests to nodes go through call(), or through property() on top of it, and a failed one
 * becomes an empty, zero, -1 or false result. A walk usually starts at application(), and the
 * searches all rest on find().
 */
#include "support/AtspiClient.h"

#include "support/EventLoop.h"

#include <QAtomicInt>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QElapsedTimer>

#include <algorithm>

namespace velm::test {

namespace {

const QString kAccessible = QStringLiteral("org.a11y.atspi.Accessible");
const QString kAction = QStringLiteral("org.a11y.atspi.Action");

// Qt keeps connections in a process-wide table by name, and connectToBus hands back the existing
// connection when the name is taken. Unique names keep two clients from sharing one connection,
// which the first destructor would close for both. Both kinds draw on one counter, so the first
// client gets velm-test-atspi-session-0 and velm-test-atspi-bus-1.
QString uniqueConnectionName(const char* kind)
{
    static QAtomicInt counter;
    return QStringLiteral("velm-test-atspi-%1-%2").arg(QLatin1String(kind)).arg(counter.fetchAndAddRelaxed(1));
}

} // namespace

AtspiClient::AtspiClient(const QString& sessionBusAddress, int timeoutMs)
    : m_sessionName(uniqueConnectionName("session")), m_busName(uniqueConnectionName("bus")), m_timeoutMs(timeoutMs)
{
    QDBusConnection session = QDBusConnection::connectToBus(sessionBusAddress, m_sessionName);
    // An early return here or below leaves m_connected false, which is the only sign of failure
    // the caller gets.
    if (!session.isConnected())
        return;
    QDBusMessage request =
        QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                       QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
    const QDBusMessage reply = session.call(request, QDBus::Block, m_timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return;
    // The local handle may go out of scope: Qt keeps the connection open under m_busName until the
    // destructor disconnects it, and call() finds it again by that name.
    const QDBusConnection bus = QDBusConnection::connectToBus(reply.arguments().first().toString(), m_busName);
    m_connected = bus.isConnected();
}

AtspiClient::~AtspiClient()
{
    // A name that was never connected, as after an early return in the constructor, is ignored
    // here.
    QDBusConnection::disconnectFromBus(m_busName);
    QDBusConnection::disconnectFromBus(m_sessionName);
}

QDBusMessage AtspiClient::call(const AtspiNode& node, const QString& interface, const QString& method,
                               const QVariantList& arguments) const
{
    QDBusMessage request = QDBusMessage::createMethodCall(node.busName, node.path, interface, method);
    request.setArguments(arguments);
    // Block waits without running the event loop, so slots and timers of this thread stand still
    // meanwhile. When m_timeoutMs runs out the result is an error message, not a ReplyMessage.
    return QDBusConnection(m_busName).call(request, QDBus::Block, m_timeoutMs);
}

QVariant AtspiClient::property(const AtspiNode& node, const QString& interface, const QString& name) const
{
    const QDBusMessage reply =
        call(node, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"), {interface, name});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    // Get wraps its value in a D-Bus variant, which is taken off here. The invalid QVariant
    // returned above lets callers tell a failed read from a real 0 or an empty string.
    return reply.arguments().first().value<QDBusVariant>().variant();
}

std::optional<AtspiNode> AtspiClient::application(qint64 processId) const
{
    if (!m_connected)
        return std::nullopt;
    const AtspiNode registry{QStringLiteral("org.a11y.atspi.Registry"),
                             QStringLiteral("/org/a11y/atspi/accessible/root")};
    const QDBusConnection bus(m_busName);
    // The registry's root has the registered applications as its children. A bus name says nothing
    // about the process, so the bus itself is asked who owns it; an application that has left
    // meanwhile gives an invalid reply and is passed over.
    for (const AtspiNode& application : children(registry)) {
        const QDBusReply<uint> owner = bus.interface()->servicePid(application.busName);
        if (owner.isValid() && qint64(owner.value()) == processId)
            return application;
    }
    return std::nullopt;
}

QString AtspiClient::name(const AtspiNode& node) const
{
    const QString name = property(node, kAccessible, QStringLiteral("Name")).toString();
    // Newer Qt names a top-level window after its title bar, which carries
    // " — " and the application's display name after the window's own
    // title (older Qt gives the title alone). Tests name windows by their own
    // titles, so the application's part is left out here.
    const QString separator = QStringLiteral(" \u2014 ");
    const qsizetype cut = name.lastIndexOf(separator);
    // Without a separator the index is -1, and at 0 no title would be left. Both keep the name
    // whole and spare the extra bus calls below, which matters because findControl() asks for the
    // name of each node it visits.
    if (cut <= 0)
        return name;
    constexpr unsigned kApplicationRole = 75;
    // Only a direct child of the application is treated as a top-level window. A button or label
    // whose name happens to contain the separator keeps its full name.
    const std::optional<AtspiNode> above = parent(node);
    if (!above || role(*above) != kApplicationRole)
        return name;
    const QString applicationName = property(*above, kAccessible, QStringLiteral("Name")).toString();
    // The last separator decides, so a title may contain one itself. For "Notes — Draft — Velm"
    // the cut is at 13 and the separator is 3 long, so the text from 16 on, "Velm", is compared;
    // if it matches, "Notes — Draft" remains.
    const bool namesApplication = name.mid(cut + separator.size()).compare(applicationName, Qt::CaseInsensitive) == 0;
    return namesApplication ? name.left(cut) : name;
}

std::optional<AtspiNode> AtspiClient::parent(const AtspiNode& node) const
{
    const QVariant value = property(node, kAccessible, QStringLiteral("Parent"));
    // The reference is a structure, which Qt leaves undecoded as a QDBusArgument. A failed read
    // gives an invalid QVariant and ends here too.
    if (!value.canConvert<QDBusArgument>())
        return std::nullopt;
    AtspiNode above;
    QDBusObjectPath path;
    const QDBusArgument reference = value.value<QDBusArgument>();
    reference.beginStructure();
    // The order of reading must follow the structure: bus name first, then object path.
    reference >> above.busName >> path;
    reference.endStructure();
    above.path = path.path();
    // AT-SPI writes "no object" as this null path. Returning none for it is what ends the climb in
    // isWithin().
    if (above.busName.isEmpty() || above.path == QLatin1String("/org/a11y/atspi/null"))
        return std::nullopt;
    return above;
}

QString AtspiClient::text(const AtspiNode& node) const
{
    // For GetText an end of -1 means the end of the text.
    return text(node, 0, -1);
}

QString AtspiClient::text(const AtspiNode& node, int start, int end) const
{
    const QDBusMessage reply =
        call(node, QStringLiteral("org.a11y.atspi.Text"), QStringLiteral("GetText"), {start, end});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return reply.arguments().first().toString();
}

QString AtspiClient::description(const AtspiNode& node) const
{
    return property(node, kAccessible, QStringLiteral("Description")).toString();
}

// A failed call gives 0, which none of the role numbers compared against in this class equals, so
// a vanished node never passes for a window's parent or a text field.
unsigned AtspiClient::role(const AtspiNode& node) const
{
    const QDBusMessage reply = call(node, kAccessible, QStringLiteral("GetRole"));
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
               ? reply.arguments().first().toUInt()
               : 0;
}

QList<AtspiNode> AtspiClient::children(const AtspiNode& node) const
{
    const QDBusMessage reply = call(node, kAccessible, QStringLiteral("GetChildren"));
    QList<AtspiNode> found;
    // A failed call looks the same as a node without children, so find() simply walks on past an
    // element that disappeared during the search.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return found;
    // The reply is an array of (bus name, path) structures read through a moving cursor. Each
    // structure has to be closed before atEnd() is asked again.
    const QDBusArgument list = reply.arguments().first().value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) {
        AtspiNode child;
        QDBusObjectPath path;
        list.beginStructure();
        list >> child.busName >> path;
        list.endStructure();
        child.path = path.path();
        if (!child.busName.isEmpty() && child.path != QLatin1String("/org/a11y/atspi/null"))
            found << child;
    }
    list.endArray();
    return found;
}

bool AtspiClient::hasState(const AtspiNode& node, State state) const
{
    const QDBusMessage reply = call(node, kAccessible, QStringLiteral("GetState"));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    QList<uint> words;
    reply.arguments().first().value<QDBusArgument>() >> words;
    // States arrive as a bit set in 32-bit words, lowest first. For checkable, 41 / 32 gives word
    // 1 and 41 % 32 gives bit 9. The size check makes a state beyond the words received count as
    // unset instead of reading past the list.
    const auto bit = unsigned(state);
    return words.size() > int(bit / 32) && (words[bit / 32] & (1u << (bit % 32)));
}

QStringList AtspiClient::actionNames(const AtspiNode& node) const
{
    QStringList names;
    // On a node without the Action interface the property is invalid and reads as 0, so the list
    // stays empty and no further call is made. findControl() relies on this to pass over labels.
    const int count = property(node, kAction, QStringLiteral("NActions")).toInt();
    for (int index = 0; index < count; ++index) {
        const QDBusMessage reply = call(node, kAction, QStringLiteral("GetName"), {index});
        // A reply without arguments still adds an entry, because doAction() uses the position in
        // this list as the action's index.
        names << (reply.arguments().isEmpty() ? QString() : reply.arguments().first().toString());
    }
    return names;
}

bool AtspiClient::doAction(const AtspiNode& node, const QString& action) const
{
    // DoAction takes an index, not a name, so the names are read afresh on each run. If two
    // actions share a name, the first one runs.
    const int index = int(actionNames(node).indexOf(action));
    if (index < 0)
        return false;
    const QDBusMessage reply = call(node, kAction, QStringLiteral("DoAction"), {index});
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
           reply.arguments().first().toBool();
}

bool AtspiClient::isFocusedTextField(const AtspiNode& node) const
{
    constexpr unsigned kTextRole = 61, kEntryRole = 79;
    const unsigned nodeRole = role(node);
    // The role is tested first, so a node of another role costs one call instead of two.
    return (nodeRole == kTextRole || nodeRole == kEntryRole) && hasState(node, State::focused);
}

QStringList AtspiClient::interfaces(const AtspiNode& node) const
{
    const QDBusMessage reply = call(node, kAccessible, QStringLiteral("GetInterfaces"));
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
               ? reply.arguments().first().toStringList()
               : QStringList();
}

namespace {

// A failed call, an empty reply and a refusal by the application all come out as false, so callers
// of the editing methods can't tell them apart.
bool repliedTrue(const QDBusMessage& reply)
{
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
           reply.arguments().first().toBool();
}

const QString kEditableText = QStringLiteral("org.a11y.atspi.EditableText");
const QString kTable = QStringLiteral("org.a11y.atspi.Table");

} // namespace

bool AtspiClient::setTextContents(const AtspiNode& node, const QString& text) const
{
    return repliedTrue(call(node, kEditableText, QStringLiteral("SetTextContents"), {text}));
}

bool AtspiClient::insertText(const AtspiNode& node, int offset, const QString& text) const
{
    return repliedTrue(call(node, kEditableText, QStringLiteral("InsertText"), {offset, text, int(text.size())}));
}

bool AtspiClient::deleteText(const AtspiNode& node, int start, int end) const
{
    return repliedTrue(call(node, kEditableText, QStringLiteral("DeleteText"), {start, end}));
}

int AtspiClient::tableRows(const AtspiNode& node) const
{
    const QVariant value = property(node, kTable, QStringLiteral("NRows"));
    // toInt() on an invalid value would give 0, which could not be told from a table that has no
    // rows.
    return value.isValid() ? value.toInt() : -1;
}

int AtspiClient::tableColumns(const AtspiNode& node) const
{
    const QVariant value = property(node, kTable, QStringLiteral("NColumns"));
    return value.isValid() ? value.toInt() : -1;
}

std::optional<AtspiNode> AtspiClient::tableCell(const AtspiNode& node, int row, int column) const
{
    const QDBusMessage reply = call(node, kTable, QStringLiteral("GetAccessibleAt"), {row, column});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    AtspiNode cell;
    QDBusObjectPath path;
    const QDBusArgument reference = reply.arguments().first().value<QDBusArgument>();
    reference.beginStructure();
    reference >> cell.busName >> path;
    reference.endStructure();
    cell.path = path.path();
    // A reply can succeed and still carry a null reference, so it is checked apart from the failed
    // call above.
    if (cell.busName.isEmpty() || cell.path == QLatin1String("/org/a11y/atspi/null"))
        return std::nullopt;
    return cell;
}

std::optional<double> AtspiClient::currentValue(const AtspiNode& node) const
{
    const QVariant value = property(node, QStringLiteral("org.a11y.atspi.Value"), QStringLiteral("CurrentValue"));
    bool ok = false;
    const double number = value.toDouble(&ok);
    // The ok flag rejects values that don't convert to a number, which keeps a real 0.0 distinct
    // from no value.
    return value.isValid() && ok ? std::optional(number) : std::nullopt;
}

QRect AtspiClient::screenExtents(const AtspiNode& node) const
{
    // D-Bus arguments are typed: 0u goes out as an unsigned integer, while a plain 0 would be sent
    // as a signed one and change the call's signature.
    const QDBusMessage reply =
        call(node, QStringLiteral("org.a11y.atspi.Component"), QStringLiteral("GetExtents"), {QVariant::fromValue(0u)});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    int x = 0, y = 0, width = 0, height = 0;
    // The rectangle comes as one structure of four integers, unlike the reply to
    // GetCharacterExtents, which has four separate arguments.
    const QDBusArgument box = reply.arguments().first().value<QDBusArgument>();
    box.beginStructure();
    box >> x >> y >> width >> height;
    box.endStructure();
    return QRect(x, y, width, height);
}

QRect AtspiClient::caretExtents(const AtspiNode& node) const
{
    const QString textInterface = QStringLiteral("org.a11y.atspi.Text");
    bool known = false;
    int caret = property(node, textInterface, QStringLiteral("CaretOffset")).toInt(&known);
    const int length = property(node, textInterface, QStringLiteral("CharacterCount")).toInt();
    // A failed read of the count gives 0 and stops here as well; otherwise length - 1 below would
    // be -1.
    if (!known || caret < 0 || length <= 0)
        return {};
    // A caret may stand after the last character, where there is nothing to measure. With 5
    // characters and the caret at 5, min(5, 4) picks character 4; a caret at 2 stays at 2.
    return characterExtents(node, std::min(caret, length - 1));
}

int AtspiClient::caretOffset(const AtspiNode& node) const
{
    bool known = false;
    const int caret =
        property(node, QStringLiteral("org.a11y.atspi.Text"), QStringLiteral("CaretOffset")).toInt(&known);
    return known ? caret : -1;
}

std::optional<std::pair<int, int>> AtspiClient::selection(const AtspiNode& node) const
{
    const QDBusMessage reply = call(node, QStringLiteral("org.a11y.atspi.Text"), QStringLiteral("GetSelection"),
                                    {QVariant::fromValue(0)});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 2)
        return std::nullopt;
    const int start = reply.arguments().at(0).toInt();
    const int end = reply.arguments().at(1).toInt();
    // An empty range is only a caret position, so it counts as no selection.
    if (start == end)
        return std::nullopt;
    // The ends may come in either order: 7 and 3 are returned as 3 and 7, so the caller can rely
    // on start < end.
    return std::pair(std::min(start, end), std::max(start, end));
}

QRect AtspiClient::characterExtents(const AtspiNode& node, int offset) const
{
    const QDBusMessage reply = call(node, QStringLiteral("org.a11y.atspi.Text"), QStringLiteral("GetCharacterExtents"),
                                    {QVariant::fromValue(offset), QVariant::fromValue(0u)});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 4)
        return {};
    return QRect(reply.arguments().at(0).toInt(), reply.arguments().at(1).toInt(), reply.arguments().at(2).toInt(),
                 reply.arguments().at(3).toInt());
}

std::optional<AtspiNode> AtspiClient::focused(const AtspiNode& from, int maxNodes) const
{
    // The second state is asked for only when the first holds, which saves a bus call on each
    // unfocused node.
    return find(
        from, [&](const AtspiNode& node) { return hasState(node, State::focused) && hasState(node, State::showing); },
        maxNodes);
}

bool AtspiClient::waitUntilStill(const AtspiNode& node, int timeoutMs, int stillMs) const
{
    QRect last;
    int reads = 0;
    QElapsedTimer still;
    return test::waitUntil(
        [&] {
            const QRect now = screenExtents(node);
            // The first read always enters this branch: last starts as a null rectangle, so the
            // new one is either invalid or different. The clock is thus running before elapsed()
            // is first asked. Any later move, or a lost place, restarts both the count and the
            // clock.
            if (!now.isValid() || now != last) {
                last = now;
                reads = 0;
                still.start();
                return false;
            }
            // Both limits are needed. Fast polling could collect ten equal reads within a few
            // milliseconds, and slow polling could use up stillMs with only one or two.
            return ++reads >= 10 && still.elapsed() >= stillMs;
        },
        timeoutMs);
}

bool AtspiClient::isWithin(const AtspiNode& node, const AtspiNode& ancestor) const
{
    std::optional<AtspiNode> step = node;
    // A cycle in a faulty tree must not hang the test.
    for (int depth = 0; step && depth < 200; ++depth) {
        // The test comes before the climb, so a node counts as lying within itself.
        if (*step == ancestor)
            return true;
        step = parent(*step);
    }
    return false;
}

std::optional<AtspiNode> AtspiClient::find(const AtspiNode& from, const std::function<bool(const AtspiNode&)>& matches,
                                           int maxNodes) const
{
    // The search begins with the children, so `from` itself is never tested or returned.
    QList<AtspiNode> pending = children(from);
    int visited = 0;
    // Visited nodes are not remembered, so this limit is also what ends the walk in a tree that
    // loops back on itself.
    while (!pending.isEmpty() && visited < maxNodes) {
        const AtspiNode node = pending.takeFirst();
        ++visited;
        if (matches(node))
            return node;
        // Depth first: the node's children go ahead of its siblings.
        const QList<AtspiNode> below = children(node);
        // Prepending reverses the order, so the loop runs backwards. With c pending and children a
        // and b, the list becomes b, c and then a, b, c.
        for (qsizetype index = below.size() - 1; index >= 0; --index)
            pending.prepend(below[index]);
    }
    return std::nullopt;
}

std::optional<AtspiNode> AtspiClient::findControl(const AtspiNode& from, const QString& wanted, int maxNodes) const
{
    return find(
        from,
        [&](const AtspiNode& node) {
            // The name is compared first, so nodes with another name cost no calls for state or
            // actions. Since name() drops the application's part, `wanted` must be a window's own
            // title.
            return name(node) == wanted && hasState(node, State::showing) && !actionNames(node).isEmpty();
        },
        maxNodes);
}

} // namespace velm::test
