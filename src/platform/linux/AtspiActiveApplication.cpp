#include "platform/linux/AtspiActiveApplication.h"

#include "platform/ApplicationIdentity.h"
#include "platform/linux/AtspiConnection.h"
#include "platform/linux/AtspiRoles.h"

#include <QDBusArgument>
#include <QFileInfo>

namespace velm {

namespace {
constexpr int kActiveLookupTimeoutMs = 300;
const QString kActiveLookupAccessible = QStringLiteral("org.a11y.atspi.Accessible");

QList<AtspiObjectReference> activeLookupChildren(AtspiConnection& connection, const AtspiObjectReference& parent)
{
    const QDBusMessage reply =
        connection.call(parent, kActiveLookupAccessible, QStringLiteral("GetChildren"), {}, kActiveLookupTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return atspiObjectReferences(reply.arguments().first());
}

bool isActiveWindow(AtspiConnection& connection, const AtspiObjectReference& window)
{
    const QDBusMessage reply =
        connection.call(window, kActiveLookupAccessible, QStringLiteral("GetState"), {}, kActiveLookupTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    QList<uint> words;
    const QVariant argument = reply.arguments().first();
    if (argument.userType() == qMetaTypeId<QDBusArgument>())
        argument.value<QDBusArgument>() >> words;
    else
        words = argument.value<QList<uint>>();
    return !words.isEmpty() && (words.first() >> atspi::stateActive) & 1u;
}

QString accessibleNameOf(AtspiConnection& connection, const AtspiObjectReference& object)
{
    const QDBusMessage reply = AtspiConnection::unwrapProperty(
        connection.property(object, kActiveLookupAccessible, QStringLiteral("Name"), kActiveLookupTimeoutMs));
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
               ? reply.arguments().first().toString()
               : QString();
}

qint32 busProcessOf(AtspiConnection& connection, const QString& busName)
{
    QDBusMessage request = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixProcessID"));
    request.setArguments({busName});
    const QDBusMessage reply = connection.bus().call(request, QDBus::Block, kActiveLookupTimeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
               ? qint32(reply.arguments().first().toUInt())
               : 0;
}
} // namespace

AtspiActiveApplication::AtspiActiveApplication(std::shared_ptr<AtspiConnection> connection, QObject* parent)
    : QObject(parent), m_connection(std::move(connection))
{
}

AtspiActiveApplication::~AtspiActiveApplication() = default;

bool AtspiActiveApplication::connectBus()
{
    if (!m_connection)
        m_connection = AtspiConnection::open();
    return m_connection != nullptr;
}

std::optional<RunningApplication> AtspiActiveApplication::frontmostApplication()
{
    if (!connectBus())
        return std::nullopt;
    AtspiConnection& connection = *m_connection;
    const auto applications =
        activeLookupChildren(connection, {AtspiConnection::kRegistryName, AtspiConnection::kRootPath});
    for (const AtspiObjectReference& application : applications) {
        for (const AtspiObjectReference& window : activeLookupChildren(connection, application)) {
            if (!isActiveWindow(connection, window))
                continue;
            RunningApplication running;
            running.processIdentifier = busProcessOf(connection, application.busName);
            running.localizedName = accessibleNameOf(connection, application);
            running.windowTitle = accessibleNameOf(connection, window);
            if (running.processIdentifier > 0)
                running.windowClass =
                    QFileInfo(QStringLiteral("/proc/%1/exe").arg(running.processIdentifier)).symLinkTarget();
            running.windowClass = QFileInfo(running.windowClass).fileName();
            if (running.localizedName.isEmpty())
                running.localizedName = running.windowClass;
            running.bundleIdentifier =
                ApplicationIdentity::bundleIdentifier({}, running.windowClass).value_or(QString());
            return running;
        }
    }
    return std::nullopt;
}

std::optional<ActiveWindowInfo> AtspiActiveApplication::activeWindow()
{
    const auto application = frontmostApplication();
    if (!application)
        return std::nullopt;
    ActiveWindowInfo info;
    if (application->processIdentifier > 0) {
        info.processIdentifier = application->processIdentifier;
        info.executablePath =
            QFileInfo(QStringLiteral("/proc/%1/exe").arg(application->processIdentifier)).symLinkTarget();
    }
    info.windowClass = application->windowClass;
    info.windowInstance = application->windowClass;
    return info;
}

void AtspiActiveApplication::setChangeHandler(std::function<void()> handler)
{
    m_handler = std::move(handler);
    if (m_listening || !m_handler || !connectBus())
        return;
    // Applications send window events only once someone has asked for them.
    m_connection->call({AtspiConnection::kRegistryName, QStringLiteral("/org/a11y/atspi/registry")},
                       QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("RegisterEvent"),
                       {QStringLiteral("window:activate")}, kActiveLookupTimeoutMs);
    m_listening = m_connection->bus().connect(QString(), QString(), QStringLiteral("org.a11y.atspi.Event.Window"),
                                              QStringLiteral("Activate"), this, SLOT(windowEvent(QDBusMessage)));
}

void AtspiActiveApplication::windowEvent(const QDBusMessage&)
{
    if (m_handler)
        m_handler();
}

} // namespace velm
