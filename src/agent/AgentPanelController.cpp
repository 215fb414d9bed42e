#include "agent/AgentPanelController.h"

#include "util/UserDefaults.h"

namespace velm {

namespace {

QString displayName(AgentMCPClient client)
{
    return QLatin1String(AgentMCPManager::info(client).displayName);
}

} // namespace

AgentPanelController::AgentPanelController(AgentMCPManager& manager, UserDefaults& defaults, QObject* parent)
    : QObject(parent), m_manager(manager), m_defaults(defaults), m_seenBusy(manager.busy()),
      m_seenOutcome(manager.lastOutcome())
{
    m_busyTimer.setSingleShot(true);
    m_busyTimer.setInterval(kBusyIndicatorDelayMs);
    connect(&m_busyTimer, &QTimer::timeout, this, [this] {
        m_busyIndicator = m_busyPending;
        emit changed();
    });
    m_noticeTimer.setSingleShot(true);
    m_noticeTimer.setInterval(kRowNoticeMs);
    connect(&m_noticeTimer, &QTimer::timeout, this, [this] {
        m_rowNotice.reset();
        emit changed();
    });
    connect(&m_manager, &AgentMCPManager::changed, this, &AgentPanelController::managerChanged);
}

void AgentPanelController::appeared()
{
    m_manager.refresh();
}

void AgentPanelController::managerChanged()
{
    const auto busy = m_manager.busy();
    const auto outcome = m_manager.lastOutcome();
    if (busy != m_seenBusy) {
        m_seenBusy = busy;
        handleBusyChange(busy);
    }
    if (outcome != m_seenOutcome) {
        m_seenOutcome = outcome;
        if (outcome)
            handleOutcome(*outcome);
    }
    emit changed();
}

QList<AgentMCPClient> AgentPanelController::visibleClients() const
{
    QList<AgentMCPClient> visible;
    for (const AgentMCPClientInfo& info : AgentMCPManager::clients())
        if (m_manager.detected().contains(info.client))
            visible << info.client;
    return visible;
}

bool AgentPanelController::isOn(AgentMCPClient client) const
{
    if (m_pending && m_pending->client == client)
        return m_pending->desired;
    return m_manager.connected().contains(client);
}

std::optional<AgentMCPClient> AgentPanelController::preferredAgent() const
{
    return AgentMCPManager::clientFromRawValue(m_defaults.stringValue(QLatin1String(kPreferredAgentKey)));
}

std::optional<AgentMCPClient> AgentPanelController::effectiveDefaultAgent() const
{
    if (const auto preferred = preferredAgent(); preferred && isOn(*preferred))
        return preferred;
    for (const AgentMCPClientInfo& info : AgentMCPManager::clients())
        if (isOn(info.client))
            return info.client;
    return std::nullopt;
}

bool AgentPanelController::showsGear(AgentMCPClient client) const
{
    return client == AgentMCPClient::grokBot && m_manager.connected().contains(client);
}

QString AgentPanelController::outcomeMessage() const
{
    const auto outcome = m_manager.lastOutcome();
    if (!outcome)
        return {};
    switch (outcome->kind) {
    case AgentMCPManager::OutcomeKind::failed: {
        const QString name = displayName(outcome->client);
        // With a reason (no build for this system, a file in the way) trying
        // again would not help: the reason is what the user needs.
        if (!outcome->message.isEmpty())
            return outcome->disconnecting ? tr("Couldn't disconnect %1: %2").arg(name, outcome->message)
                                          : tr("Couldn't connect %1: %2").arg(name, outcome->message);
        return outcome->disconnecting ? tr("Couldn't disconnect %1. Try again.").arg(name)
                                      : tr("Couldn't connect %1. Try again.").arg(name);
    }
    case AgentMCPManager::OutcomeKind::cliMissing:
        return tr("The Velmorandine CLI is missing. Reopen these settings and enable the agent to reinstall it.");
    default:
        return {};
    }
}

QString AgentPanelController::starToolTip(AgentMCPClient client) const
{
    if (effectiveDefaultAgent() == client)
        return tr("Default agent for meetings");
    return tr("Make %1 the default agent for meetings").arg(displayName(client));
}

void AgentPanelController::makeDefault(AgentMCPClient client)
{
    m_defaults.setValue(QLatin1String(kPreferredAgentKey), QLatin1String(AgentMCPManager::info(client).rawValue));
    emit changed();
}

void AgentPanelController::setToggle(AgentMCPClient client, bool on)
{
    if (!on && m_rowNotice && m_rowNotice->client == client) {
        m_rowNotice.reset();
        m_noticeTimer.stop();
    }
    const std::optional<bool> requested = m_pending && m_pending->client == client ? m_pending->requested : std::nullopt;
    m_pending = PendingToggle{client, on, requested};
    if (!m_manager.busy())
        performToggle(client, on);
    emit changed();
}

void AgentPanelController::performToggle(AgentMCPClient client, bool desired)
{
    if (m_pending)
        m_pending->requested = desired;
    if (desired) {
        m_manager.connectClient(client);
    } else {
        m_manager.disconnectClient(client);
        if (preferredAgent() == client)
            m_defaults.setValue(QLatin1String(kPreferredAgentKey), QString());
    }
    if (!m_manager.busy())
        m_pending.reset();
}

void AgentPanelController::handleBusyChange(std::optional<AgentMCPClient> busy)
{
    m_busyTimer.stop();
    if (!busy) {
        m_busyIndicator.reset();
    } else {
        m_busyPending = busy;
        m_busyTimer.start();
    }
    if (busy || !m_pending)
        return;
    if (!m_pending->requested || *m_pending->requested != m_pending->desired)
        performToggle(m_pending->client, m_pending->desired);
    else
        m_pending.reset();
}

void AgentPanelController::handleOutcome(const AgentMCPManager::Outcome& outcome)
{
    if (outcome.kind != AgentMCPManager::OutcomeKind::needsRestart || !isOn(outcome.client))
        return;
    m_rowNotice = RowNotice{outcome.client, tr("Restart %1 to finish setup").arg(displayName(outcome.client))};
    m_noticeTimer.start();
}

} // namespace velm
