#include "platform/linux/AtspiActiveApplication.h"

#include "platform/ApplicationIdentity.h"
#include "platform/linux/AtspiConnection.h"
#include "platform/linux/AtspiRoles.h"

#include "util/Logger.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusPendingCall>
#include <QFileInfo>
#include <QGuiApplication>
#include <QWindow>

#include <vector>

namespace velm {

namespace {
/// One lookup of the frontmost application, whatever the applications on the
/// bus do: it runs at dictation start and paste confirmation.
constexpr int kLookupBudgetMs = 100;
/// An application that let a lookup's call run out is left out of lookups
/// for this long rather than costing the budget every time.
constexpr int kHungApplicationPauseMs = 30000;
constexpr int kRegisterEventTimeoutMs = 300;
const QString kActiveLookupAccessible = QStringLiteral("org.a11y.atspi.Accessible");

int remainingMs(const QDeadlineTimer& deadline)
{
    return int(std::max<qint64>(1, deadline.remainingTime()));
}

/// The answer of a call sent earlier; waiting ends at the call's own limit.
QDBusMessage answerOf(QDBusPendingCall& call)
{
    call.waitForFinished();
    return call.reply();
}

QList<AtspiObjectReference> childrenIn(const QDBusMessage& reply)
{
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return atspiObjectReferences(reply.arguments().first());
}

bool isActiveState(const QDBusMessage& reply)
{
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

QString firstString(const QDBusMessage& reply)
{
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
               ? reply.arguments().first().toString()
               : QString();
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

bool AtspiActiveApplication::isPaused(const QString& busName)
{
    const auto paused = m_hungUntil.find(busName);
    if (paused == m_hungUntil.end())
        return false;
    if (const auto sent = m_probes.find(busName); sent != m_probes.end() && sent->isFinished()) {
        const bool answered = sent->reply().type() == QDBusMessage::ReplyMessage;
        m_probes.erase(sent);
        if (answered) {
            m_hungUntil.erase(paused);
            return false;
        }
    }
    if (paused->hasExpired()) {
        m_hungUntil.erase(paused);
        m_probes.remove(busName);
        return false;
    }
    probe(busName);
    return true;
}

void AtspiActiveApplication::noteAnswer(const QString& busName, const QDBusMessage& reply)
{
    if (AtspiConnection::errorOf(reply) != AccessibilityError::cannotComplete || m_hungUntil.contains(busName))
        return;
    logMessage(QStringLiteral("An accessible application did not answer in time; leaving it out for %1 s")
                   .arg(kHungApplicationPauseMs / 1000));
    m_hungUntil.insert(busName, QDeadlineTimer(kHungApplicationPauseMs));
    probe(busName);
}

void AtspiActiveApplication::probe(const QString& busName)
{
    // A slow answer on a busy machine can run out a lookup's budget: the
    // application is left out only for as long as it really does not answer,
    // or the one in front could go unfound for the whole pause. The probe
    // goes out at once, so an application that answers it is back in the
    // very next lookup.
    if (!m_connection || m_probes.contains(busName))
        return;
    m_probes.insert(busName, m_connection->asyncCall({busName, AtspiConnection::kRootPath}, kActiveLookupAccessible,
                                                     QStringLiteral("GetChildren"), {}, kHungApplicationPauseMs));
}

std::optional<RunningApplication> AtspiActiveApplication::frontmostApplication()
{
    if (!connectBus())
        return std::nullopt;
    AtspiConnection& connection = *m_connection;
    const QDeadlineTimer deadline(kLookupBudgetMs);
    const QDBusMessage registryReply =
        connection.call({AtspiConnection::kRegistryName, AtspiConnection::kRootPath}, kActiveLookupAccessible,
                        QStringLiteral("GetChildren"), {}, remainingMs(deadline));
    // One of our own windows in front: the toolkit knows, and our own
    // accessible application could not answer a call made from here.
    if (QGuiApplication::focusWindow())
        return ownApplication();
    QList<AtspiObjectReference> applications;
    for (const AtspiObjectReference& application : childrenIn(registryReply)) {
        if (!isOwnApplication(connection, application.busName, deadline) && !isPaused(application.busName))
            applications.append(application);
    }

    // Each step asks every application at once and collects the answers, so
    // an application that does not answer costs what is left of the budget
    // once, not a time-out of its own per call.
    std::vector<QDBusPendingCall> windowCalls;
    for (const AtspiObjectReference& application : std::as_const(applications))
        windowCalls.push_back(connection.asyncCall(application, kActiveLookupAccessible, QStringLiteral("GetChildren"),
                                                   {}, remainingMs(deadline)));
    std::vector<std::pair<qsizetype, AtspiObjectReference>> windows;
    for (qsizetype index = 0; index < applications.size(); ++index) {
        const QDBusMessage reply = answerOf(windowCalls[size_t(index)]);
        noteAnswer(applications.at(index).busName, reply);
        for (const AtspiObjectReference& window : childrenIn(reply))
            windows.push_back({index, window});
    }
    if (deadline.hasExpired())
        return std::nullopt;

    std::vector<QDBusPendingCall> stateCalls;
    for (const auto& entry : windows)
        stateCalls.push_back(connection.asyncCall(entry.second, kActiveLookupAccessible, QStringLiteral("GetState"), {},
                                                  remainingMs(deadline)));
    std::optional<std::pair<qsizetype, AtspiObjectReference>> active;
    for (size_t index = 0; index < windows.size(); ++index) {
        const QDBusMessage reply = answerOf(stateCalls[index]);
        noteAnswer(windows[index].second.busName, reply);
        if (!active && isActiveState(reply))
            active = windows[index];
    }
    if (!active || deadline.hasExpired())
        return std::nullopt;

    const AtspiObjectReference& application = applications.at(active->first);
    QDBusMessage processRequest = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixProcessID"));
    processRequest.setArguments({application.busName});
    QDBusPendingCall processCall = connection.bus().asyncCall(processRequest, remainingMs(deadline));
    const QVariantList nameArguments{kActiveLookupAccessible, QStringLiteral("Name")};
    const QString properties = QStringLiteral("org.freedesktop.DBus.Properties");
    QDBusPendingCall applicationNameCall =
        connection.asyncCall(application, properties, QStringLiteral("Get"), nameArguments, remainingMs(deadline));
    QDBusPendingCall windowNameCall =
        connection.asyncCall(active->second, properties, QStringLiteral("Get"), nameArguments, remainingMs(deadline));

    RunningApplication running;
    const QDBusMessage processReply = answerOf(processCall);
    running.processIdentifier = processReply.type() == QDBusMessage::ReplyMessage && !processReply.arguments().isEmpty()
                                    ? qint32(processReply.arguments().first().toUInt())
                                    : 0;
    running.localizedName = firstString(AtspiConnection::unwrapProperty(answerOf(applicationNameCall)));
    running.windowTitle = firstString(AtspiConnection::unwrapProperty(answerOf(windowNameCall)));
    if (running.processIdentifier > 0)
        running.windowClass = QFileInfo(QStringLiteral("/proc/%1/exe").arg(running.processIdentifier)).symLinkTarget();
    running.windowClass = QFileInfo(running.windowClass).fileName();
    if (running.localizedName.isEmpty())
        running.localizedName = running.windowClass;
    running.bundleIdentifier = ApplicationIdentity::bundleIdentifier({}, running.windowClass).value_or(QString());
    return running;
}

bool AtspiActiveApplication::isOwnApplication(AtspiConnection& connection, const QString& busName,
                                              const QDeadlineTimer& deadline)
{
    if (const auto known = m_ownBusNames.constFind(busName); known != m_ownBusNames.cend())
        return *known;
    // The bus daemon answers this, never the application.
    QDBusMessage request = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixProcessID"));
    request.setArguments({busName});
    const QDBusMessage reply = connection.bus().call(request, QDBus::Block, remainingMs(deadline));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    const bool own = qint64(reply.arguments().first().toUInt()) == QCoreApplication::applicationPid();
    m_ownBusNames.insert(busName, own);
    return own;
}

RunningApplication AtspiActiveApplication::ownApplication()
{
    RunningApplication running;
    running.processIdentifier = qint32(QCoreApplication::applicationPid());
    // The name it was started by, as X11 window classes carry it: the command
    // starts the program file under its own name.
    const QStringList arguments = QCoreApplication::arguments();
    running.windowClass = QFileInfo(arguments.isEmpty() ? QCoreApplication::applicationFilePath() : arguments.first())
                              .fileName();
    running.localizedName = QGuiApplication::applicationDisplayName();
    if (const QWindow* window = QGuiApplication::focusWindow())
        running.windowTitle = window->title();
    running.bundleIdentifier = ApplicationIdentity::bundleIdentifier({}, running.windowClass).value_or(QString());
    return running;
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
                       {QStringLiteral("window:activate")}, kRegisterEventTimeoutMs);
    m_listening = m_connection->bus().connect(QString(), QString(), QStringLiteral("org.a11y.atspi.Event.Window"),
                                              QStringLiteral("Activate"), this, SLOT(windowEvent(QDBusMessage)));
}

void AtspiActiveApplication::windowEvent(const QDBusMessage&)
{
    if (m_handler)
        m_handler();
}

} // namespace velm
