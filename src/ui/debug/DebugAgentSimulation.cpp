#include "ui/debug/DebugAgentSimulation.h"

#include "agent/AgentSessionManager.h"

#include <QDir>
#include <QUuid>

#include <algorithm>

namespace velm {

namespace {

int g_debugMessageCounter = 0;

QString agentOf(const DebugAgentInputs& inputs)
{
    return debugagent::trimmed(inputs.agentName, QStringLiteral("claude-code"));
}

std::optional<QString> noneWhenEmpty(const QString& text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

} // namespace

DebugAgentSimulation::DebugAgentSimulation(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_dependencies(std::move(dependencies))
{
    if (!m_dependencies.now)
        m_dependencies.now = [] { return QDateTime::currentDateTimeUtc(); };
    connect(&m_dependencies.manager, &AgentSessionManager::stateChanged, this, &DebugAgentSimulation::companionChanged);
}

DebugAgentSimulation::~DebugAgentSimulation()
{
    m_dependencies.manager.endSimulation();
}

int DebugAgentSimulation::messageCounter()
{
    return g_debugMessageCounter;
}

QString DebugAgentSimulation::responseFilePath(const QString& sessionId) const
{
    return QDir(m_dependencies.exchangeFolder)
        .filePath(QStringLiteral("velmorandine-debug-response-") + sessionId + QStringLiteral(".txt"));
}

QString DebugAgentSimulation::displayedSessionId() const
{
    return m_dependencies.manager.displayedSessionId();
}

bool DebugAgentSimulation::displayIsSimulatedOrEmpty() const
{
    const QString displayed = m_dependencies.manager.displayedSessionId();
    return displayed.isEmpty() || AgentSessionManager::isSimulatedRequest(displayed);
}

bool DebugAgentSimulation::setSurfaceVisible(DebugAgentInputs& inputs, bool visible)
{
    if (!m_dependencies.surface) {
        inputs.agentActionFeedback = QStringLiteral("Could not access AppDelegate");
        return false;
    }
    const bool submit = visible && inputs.displayState == DebugAgentDisplayState::agentPendingSend &&
                        !inputs.pendingMessage.trimmed().isEmpty();
    m_dependencies.surface->setAgentSurfaceVisible(visible, submit);
    return true;
}

void DebugAgentSimulation::apply(DebugAgentInputs& inputs)
{
    AgentSessionManager& manager = m_dependencies.manager;
    const bool active = inputs.displayState == DebugAgentDisplayState::agentPendingSend;
    // The simulated bypass is the simulation's own: real requests never see it.
    manager.setSimulatedBypassMode(inputs.bypassMode);

    if (active) {
        // Only the earlier simulated requests make way for the new one; taken
        // before the save, so the new one is never among them.
        QStringList earlier = manager.simulatedSessionIds();
        const QDateTime now = m_dependencies.now();
        AgentSession session;
        session.agent = agentOf(inputs);
        session.sessionId = QStringLiteral("debug-") + QString::number(now.toMSecsSinceEpoch());
        session.requestId = session.sessionId;
        session.lastMessage = inputs.pendingMessage;
        session.summary = inputs.summaryText;
        session.timestamp = now;
        session.status = QStringLiteral("completed");
        session.responseFile = responseFilePath(session.sessionId);
        session.project = inputs.agentProject.trimmed();
        session.branch = inputs.agentBranch.trimmed();
        session.title = inputs.agentTitle.trimmed();
        manager.saveSimulatedSession(session);
        earlier.removeAll(session.requestId);
        manager.clearSessions(earlier);
    }

    // A real agent's request on screen keeps its own display: the simulated
    // one waits behind it in the queue.
    if (displayIsSimulatedOrEmpty()) {
        manager.setDisplayTexts(agentOf(inputs), inputs.agentProject.trimmed(), inputs.agentBranch.trimmed(),
                                inputs.agentTitle.trimmed(), inputs.summaryText);
        manager.setPendingMessage(inputs.pendingMessageForApply());
        manager.setAgentStatus(debugagent::companionStatus(inputs.agentStatus));
        m_dependencies.display.setAgentPendingSend(active);
        if (active) {
            const std::optional<ElicitationData> elicitation = inputs.elicitationPayload();
            manager.setPromptRequest(inputs.permissionPayload(), elicitation, inputs.preselectedOptions(elicitation),
                                     false);
        } else {
            manager.setPromptRequest(std::nullopt, std::nullopt, {}, true);
        }
        setSurfaceVisible(inputs, active);
    }
    inputs.agentActionFeedback = QStringLiteral("Applied ") + debugagent::title(inputs.displayState);
}

void DebugAgentSimulation::hide(DebugAgentInputs& inputs)
{
    if (!displayIsSimulatedOrEmpty()) {
        inputs.agentActionFeedback = QStringLiteral("A real agent request is shown; left as it is");
        return;
    }
    AgentSessionManager& manager = m_dependencies.manager;
    m_dependencies.display.setAgentPendingSend(false);
    manager.setDisplayTexts(manager.agentName(), manager.agentProject(), manager.agentBranch(), QString(),
                            manager.summaryText());
    manager.clearPromptState(false, false);
    setSurfaceVisible(inputs, false);
    inputs.agentActionFeedback = QStringLiteral("Agent UI hidden");
}

void DebugAgentSimulation::reset(DebugAgentInputs& inputs)
{
    inputs.reset();
    if (!displayIsSimulatedOrEmpty()) {
        inputs.agentActionFeedback = QStringLiteral("Inputs reset; a real agent request is shown");
        return;
    }
    AgentSessionManager& manager = m_dependencies.manager;
    manager.setDisplayTexts(manager.agentName(), manager.agentProject(), manager.agentBranch(), QString(), QString());
    manager.clearPromptState(false, false);
    manager.setAgentStatus(AgentStatus::idle);
    m_dependencies.display.setAgentPendingSend(false);
    setSurfaceVisible(inputs, false);
    inputs.agentActionFeedback = QStringLiteral("Inputs reset");
}

void DebugAgentSimulation::queueSession(DebugAgentInputs& inputs, int index, bool single)
{
    const int number = ++g_debugMessageCounter;
    const QString random = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().left(8);
    AgentSession session;
    session.agent = agentOf(inputs);
    session.sessionId = QStringLiteral("debug-") +
                        (single ? QStringLiteral("msg-%1").arg(number) : QStringLiteral("batch-%1").arg(index)) + u'-' +
                        random;
    session.requestId = session.sessionId;
    session.lastMessage = inputs.summaryText;
    session.summary = QStringLiteral("Debug message #%1").arg(number);
    session.timestamp = m_dependencies.now();
    session.status = inputs.agentStatus == DebugAgentStatus::permissionNeeded ? QStringLiteral("permission-needed")
                                                                              : QStringLiteral("completed");
    session.project = noneWhenEmpty(inputs.agentProject);
    session.branch = noneWhenEmpty(inputs.agentBranch);
    session.title = noneWhenEmpty(inputs.agentTitle);
    m_dependencies.manager.saveSimulatedSession(session);
    inputs.agentActionFeedback = QStringLiteral("Queued session ") + session.sessionId;
}

void DebugAgentSimulation::queueBatch(DebugAgentInputs& inputs)
{
    for (int index = 1; index <= 3; ++index)
        queueSession(inputs, index, false);
}

void DebugAgentSimulation::clearQueue(DebugAgentInputs& inputs)
{
    const QStringList ids = m_dependencies.manager.simulatedSessionIds();
    for (const QString& id : ids)
        m_dependencies.manager.clearSessions({id});
    inputs.agentActionFeedback = QStringLiteral("Cleared %1 sessions").arg(ids.size());
}

void DebugAgentSimulation::removeQueuedSession(DebugAgentInputs& inputs, const QString& requestId)
{
    m_dependencies.manager.clearSessions({requestId});
    inputs.agentActionFeedback = QStringLiteral("Removed request ") + requestId;
}

QList<AgentSession> DebugAgentSimulation::queuedSessions() const
{
    QList<AgentSession> sessions;
    for (const QString& id : m_dependencies.manager.activeSessionIds()) {
        if (const auto session = m_dependencies.manager.session(id))
            sessions.append(*session);
    }
    std::stable_sort(sessions.begin(), sessions.end(), [](const AgentSession& first, const AgentSession& second) {
        return first.timestamp < second.timestamp;
    });
    return sessions;
}

} // namespace velm
