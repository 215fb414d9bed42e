// AgentSessionManager: the simulated requests of the developer's debug window.
#include "agent/AgentSessionManager.h"

#include "util/Logger.h"

namespace velm {

namespace {

// The id alone decides whether a request is simulated, and the comparison is case-sensitive:
// "debug-1" is simulated, "Debug-1" counts as real.
const QString kSimulatedPrefix = QStringLiteral("debug-");

// Two status strings mean the same thing here, and both must match exactly.
bool asksForPermission(const QString& status)
{
    return status == QLatin1String("permission") || status == QLatin1String("permission-needed");
}

} // namespace

bool AgentSessionManager::isSimulatedRequest(const QString& requestId)
{
    return requestId.startsWith(kSimulatedPrefix);
}

// The choice follows the displayed request, so the two flags never mix. With nothing displayed,
// the real flag is the result.
bool AgentSessionManager::bypassMode() const
{
    if (m_displayedId && isSimulatedRequest(*m_displayedId))
        return m_simulatedBypass;
    return m_bypassMode;
}

void AgentSessionManager::saveSimulatedSession(const AgentSession& record)
{
    const QString& id = record.requestId;
    if (!isSimulatedRequest(id)) {
        logErrorMessage("[SIMULATION] Refused a simulated request without the debug prefix");
        return;
    }
    // Returns before the request is stored, so it takes no place in the queue and no stateChanged
    // goes out.
    if (m_simulatedBypass && asksForPermission(record.status)) {
        logMessage("[BYPASS] Simulated permission session", id, "auto-approved (simulated bypass)");
        return;
    }
    // Saving an id that is already queued replaces its record but keeps its place in the order, so
    // an id is listed once.
    m_active.insert(id, record);
    if (!m_activeOrder.contains(id))
        m_activeOrder.append(id);
    // Only the first request takes the screen; later ones leave the displayed one alone. The texts
    // and the prompt are not filled from the record here: setDisplayTexts and setPromptRequest do
    // that.
    if (!m_displayedId) {
        m_displayedId = id;
        refreshBypassMode(id);
        refreshDisabledState(id);
        logMessage("[QUEUE] saveSimulatedSession:", id, "is now DISPLAYED");
    } else {
        logMessage(QStringLiteral("[QUEUE] saveSimulatedSession: %1 QUEUED (displayed: %2)").arg(id, *m_displayedId));
    }
    emit stateChanged();
}

QStringList AgentSessionManager::simulatedSessionIds() const
{
    QStringList ids;
    for (const QString& id : m_activeOrder) {
        if (isSimulatedRequest(id))
            ids.append(id);
    }
    return ids;
}

void AgentSessionManager::setSimulatedBypassMode(bool bypass)
{
    if (m_simulatedBypass == bypass)
        return;
    // The flag is read when a permission request is saved, so turning it on leaves requests
    // already queued where they are.
    m_simulatedBypass = bypass;
    emit stateChanged();
}

void AgentSessionManager::setDisplayTexts(const QString& name, const QString& project, const QString& branch,
                                          const QString& title, const QString& summary)
{
    m_agentName = name;
    m_agentProject = project;
    m_agentBranch = branch;
    m_agentTitle = title;
    m_summaryText = summary;
    // Drawn anew: an answer taken from what was drawn before is not for it.
    m_shownRequest = ++m_lastShownRequest;
    emit stateChanged();
}

void AgentSessionManager::setAgentStatus(AgentStatus status)
{
    if (m_status == status)
        return;
    m_status = status;
    emit stateChanged();
}

void AgentSessionManager::setPromptRequest(const std::optional<PermissionData>& permission,
                                           const std::optional<ElicitationData>& elicitation,
                                           const QSet<QString>& selectedOptions, bool clearPermissionBatch)
{
    m_prompt.permission = permission;
    m_prompt.elicitation = elicitation;
    m_prompt.elicitationQuestionIndex = 0;
    m_prompt.elicitationAnswers.clear();
    m_prompt.selectedOptions = selectedOptions;
    // Without this the batch, its index and the replies stay as they were, while the question's
    // progress above is reset in either case.
    if (clearPermissionBatch) {
        m_prompt.permissionBatch.reset();
        m_prompt.permissionIndex = 0;
        m_prompt.permissionReplies.clear();
    }
    // Numbers come from a separate counter, so none is reused. If the last was 4, this drawing
    // gets 5, and an answer still carrying 4 no longer matches.
    m_shownRequest = ++m_lastShownRequest;
    emit stateChanged();
}

void AgentSessionManager::clearPromptState(bool keepSummary, bool keepLayout)
{
    resetPromptState(keepSummary, keepLayout);
    emit stateChanged();
}

void AgentSessionManager::endSimulation()
{
    m_simulatedBypass = false;
    // The ids are collected into a list of their own first, so clearing may change m_activeOrder
    // while it works through them.
    clearSessions(simulatedSessionIds());
    emit stateChanged();
}

} // namespace velm
