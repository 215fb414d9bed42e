/*
 * Builds the agent session manager with its clock, window activation and host, and joins it to the
 * rest of the application. build() constructs and connects everything and only then starts the
 * manager. From there on the manager's signals go out as bus notifications, as warnings or as
 * both, while send and cancel intents come in over the bus, with or without a request number. The
 * remaining methods pass the windows' questions and commands to the manager, a few of them
 * adapting the result.
 */
#include "app/AgentCompanionWiring.h"

#include "agent/AgentSessionManager.h"
#include "agent/MessageQueue.h"
#include "platform/linux/X11ApplicationActivation.h"
#include "ui/dialogs/WarningConfig.h"
#include "ui/dialogs/WarningWindowController.h"
#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"

#include <QCoreApplication>
#include <QStandardPaths>

namespace velm {

namespace {

QString agentDataFolder()
{
    // An unset variable reads as an empty string, which is not an absolute path, so unset and
    // relative values both fall back to the home folder. "/data" gives "/data/velmorandine/agent",
    // while "data" gives ".local/share/velmorandine/agent" under the home folder.
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (!QDir::isAbsolutePath(dataHome))
        dataHome = QDir::homePath() + QStringLiteral("/.local/share");
    return dataHome + QStringLiteral("/velmorandine/agent");
}

QString agentDisplayName(const QString& agent)
{
    if (agent == QLatin1String("claude-code"))
        return QStringLiteral("Claude Code");
    if (agent == QLatin1String("codex"))
        return QStringLiteral("Codex");
    if (agent == QLatin1String("grok"))
        return QStringLiteral("Grok");
    // An agent not listed above is shown by its identifier as it came.
    return agent;
}

WarningConfig undeliveredReply(const QString& agent)
{
    const QString title = QCoreApplication::translate("AgentCompanion", "Reply not delivered",
                                                      "Context: agent.permissionOrQuestion; warning title");
    const QString message =
        QCoreApplication::translate("AgentCompanion", "The reply to %1 could not be delivered",
                                    "Context: agent.permissionOrQuestion; %1 is the coding agent's name")
            .arg(agentDisplayName(agent));
    // The logo is looked up by the agent's identifier, while the text carries the display name.
    return WarningConfig::make(title, message, IconSpec::agentLogo(agent), WarningConfig::tr("Done"),
                               PrimaryButtonRole::dark, nullptr, ButtonLayout::vertical, ContentAlignment::center);
}

} // namespace

std::unique_ptr<AgentCompanionWiring> AgentCompanionWiring::build(FrontmostApplicationSource& frontmost,
                                                                  NotificationCenter& bus,
                                                                  ApplicationAgentHost::Dependencies host,
                                                                  FocusedElementReader* focusedElements)
{
    std::unique_ptr<AgentCompanionWiring> wiring(new AgentCompanionWiring(
        std::make_unique<SystemReplyQueueClock>(), frontmost, bus, std::move(host), focusedElements));
    // Started after the constructor has connected the signals, so that nothing the manager emits
    // while starting is missed.
    wiring->m_manager->start();
    return wiring;
}

AgentCompanionWiring::AgentCompanionWiring(std::unique_ptr<SystemReplyQueueClock> clock,
                                           FrontmostApplicationSource& frontmost, NotificationCenter& bus,
                                           ApplicationAgentHost::Dependencies host,
                                           FocusedElementReader* focusedElements)
    : m_clock(std::move(clock)), m_activation(std::make_unique<X11ApplicationActivation>()),
      m_host(std::make_unique<ApplicationAgentHost>(std::move(host))), m_bus(bus)
{
    // The manager gets the clock, the activation and the host by reference or pointer, so they are
    // made before it and have to live as long as it does.
    AgentSessionManager::Dependencies dependencies{agentDataFolder(), AgentExchangeFolder::prepareForSession(), *m_clock,
                                           &frontmost, m_activation.get()};
    dependencies.focusedElements = focusedElements;
    dependencies.host = m_host.get();
    m_manager = std::make_unique<AgentSessionManager>(std::move(dependencies));
    AgentSessionManager& manager = *m_manager;
    // The one connection that leads into the manager: the host reports dictation changes to it.
    // Those below carry the manager's signals outwards.
    connect(m_host.get(), &ApplicationAgentHost::dictationStateChanged, &manager,
            &AgentSessionManager::dictationStateChanged);
    connect(&manager, &AgentSessionManager::showRecordingView, this,
            [this] { m_bus.post(notifications::showRecordingView); });
    // The notification carries the request's id, not the session itself.
    connect(&manager, &AgentSessionManager::showNextQueuedSession, this, [this](const AgentSession& session) {
        m_bus.post(notifications::showNextQueuedSession, session.requestId);
    });
    connect(&manager, &AgentSessionManager::closeRecordingWindow, this,
            [this] { m_bus.post(notifications::closeRecordingWindow); });
    connect(&manager, &AgentSessionManager::dismissAgentWindows, this,
            [this] { m_bus.post(notifications::dismissAgentWindows); });
    // The bus hears of the installed plugin in any case; the warning appears only once
    // showNoticesIn() has supplied a window controller.
    connect(&manager, &AgentSessionManager::pluginInstalled, this, [this](const QString& agent) {
        m_bus.post(notifications::agentPluginInstalled, agent);
        if (m_warnings)
            m_warnings->show(WarningConfig::pluginInstalled(agent), nullptr, {}, {});
    });
    connect(&manager, &AgentSessionManager::replyUndelivered, this, [this](const QString& agent) {
        if (m_warnings)
            m_warnings->show(undeliveredReply(agent), nullptr, {}, {});
    });
    // An intent from a panel or a shortcut names the request it was drawn
    // for; one without is for whatever is shown when it runs.
    m_bus.addObserver(notifications::agentSendMessage, this, [&manager](const Notification& intent) {
        // The chat surface puts the manager's shownRequest() into the intent, and the manager gets
        // that number back here. If request 7 was clicked and 8 is shown by now, the call still
        // names 7.
        if (intent.object.isValid())
            manager.sendPendingMessage(intent.object.toULongLong());
        else
            manager.sendPendingMessage();
    });
    m_bus.addObserver(notifications::agentCancelSend, this, [&manager](const Notification& intent) {
        if (intent.object.isValid())
            manager.cancelAgentSend(intent.object.toULongLong());
        else
            manager.cancelAgentSend();
    });
}

AgentCompanionWiring::~AgentCompanionWiring() = default;

void AgentCompanionWiring::showNoticesIn(WarningWindowController& warnings)
{
    // Only the pointer is kept, so the controller has to outlive the notices. Until this call,
    // notices are skipped and not saved up for later.
    m_warnings = &warnings;
}

bool AgentCompanionWiring::hasActiveSessions() const
{
    return m_manager->hasActiveSessions();
}

std::optional<QString> AgentCompanionWiring::displayedSession() const
{
    // The manager uses an empty id for no displayed session; here that becomes none.
    // displayedSessionId() below returns the id unchanged, empty included.
    const QString displayed = m_manager->displayedSessionId();
    return displayed.isEmpty() ? std::nullopt : std::optional<QString>(displayed);
}

int AgentCompanionWiring::resolvePendingRequestForClose()
{
    return m_manager->resolvePendingRequestForClose();
}

QStringList AgentCompanionWiring::activeSessionIds() const
{
    return m_manager->activeSessionIds();
}

QString AgentCompanionWiring::displayedSessionId() const
{
    return m_manager->displayedSessionId();
}

bool AgentCompanionWiring::pendingShowOnWindowClose() const
{
    return m_manager->pendingShowOnWindowClose();
}

void AgentCompanionWiring::setPendingShowOnWindowClose(bool pending)
{
    m_manager->setPendingShowOnWindowClose(pending);
}

void AgentCompanionWiring::showSessionWithLayoutHint(const QString& sessionId)
{
    // An id the manager does not know is ignored, and the session on display stays.
    if (const auto session = m_manager->session(sessionId)) {
        // The hint is set before the session is shown, so that the layout for this session is
        // already known when it appears.
        m_manager->setLayoutHint(AgentLayoutHint::forSession(*session));
        m_manager->showSession(*session);
    }
}

bool AgentCompanionWiring::agentActivationPending() const
{
    return m_manager->activationPending();
}

} // namespace velm
