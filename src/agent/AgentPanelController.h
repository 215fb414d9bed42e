#pragma once

#include "agent/AgentMCPManager.h"

#include <QObject>
#include <QTimer>

#include <optional>

namespace velm {

class UserDefaults;

/// The logic of the meeting agent panel: one row per detected agent
/// application with its switch and default-agent star. A flip made while the
/// manager works on another client waits and is replayed when the manager is
/// idle; the switch shows the user's choice meanwhile. Main thread.
class AgentPanelController : public QObject {
    Q_OBJECT
public:
    static constexpr auto kPreferredAgentKey = "meetingPreferredAgent";
    /// Before the spinner shows, and how long a row notice stays.
    static constexpr int kBusyIndicatorDelayMs = 500;
    static constexpr int kRowNoticeMs = 4000;

    struct PendingToggle {
        AgentMCPClient client;
        bool desired;
        std::optional<bool> requested;
    };
    struct RowNotice {
        AgentMCPClient client;
        QString text;
    };

    AgentPanelController(AgentMCPManager& manager, UserDefaults& defaults, QObject* parent = nullptr);

    /// The panel came on screen.
    void appeared();

    QList<AgentMCPClient> visibleClients() const;
    bool isOn(AgentMCPClient client) const;
    std::optional<AgentMCPClient> effectiveDefaultAgent() const;
    /// Stars show only when there is a choice.
    bool showsStars() const { return visibleClients().size() >= 2; }
    bool showsGear(AgentMCPClient client) const;
    std::optional<AgentMCPClient> busyIndicator() const { return m_busyIndicator; }
    bool showsInstallingCLI() const { return m_busyIndicator && m_manager.isInstallingCLI(); }
    std::optional<RowNotice> rowNotice() const { return m_rowNotice; }
    std::optional<PendingToggle> pendingToggle() const { return m_pending; }
    /// The footer under the rows; empty for none.
    QString outcomeMessage() const;
    QString starToolTip(AgentMCPClient client) const;

    void makeDefault(AgentMCPClient client);
    /// The user flipped the switch of `client`.
    void setToggle(AgentMCPClient client, bool on);

    AgentMCPManager& manager() const { return m_manager; }

signals:
    void changed();

private:
    void managerChanged();
    void performToggle(AgentMCPClient client, bool desired);
    void handleBusyChange(std::optional<AgentMCPClient> busy);
    void handleOutcome(const AgentMCPManager::Outcome& outcome);
    std::optional<AgentMCPClient> preferredAgent() const;

    AgentMCPManager& m_manager;
    UserDefaults& m_defaults;
    std::optional<PendingToggle> m_pending;
    std::optional<AgentMCPClient> m_busyIndicator;
    std::optional<AgentMCPClient> m_busyPending;
    std::optional<RowNotice> m_rowNotice;
    std::optional<AgentMCPClient> m_seenBusy;
    std::optional<AgentMCPManager::Outcome> m_seenOutcome;
    QTimer m_busyTimer;
    QTimer m_noticeTimer;
};

} // namespace velm
