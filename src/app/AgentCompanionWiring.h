#pragma once

#include "app/AgentWindowPorts.h"
#include "app/ApplicationAgentHost.h"

#include <QObject>

#include <memory>
#include <optional>

namespace velm {

class AgentSessionManager;
class ApplicationActivation;
class FocusedElementReader;
class FrontmostApplicationSource;
class NotificationCenter;
class SystemReplyQueueClock;
class WarningWindowController;

/// Connects the coding-agent companion to the running application: the
/// notifications the windows listen to, the reply notices of the warning
/// window, and the ports of the link handler, the recording window and the
/// dictation's end. Main thread only.
class AgentCompanionWiring : public QObject, public AgentSessionWindows {
    Q_OBJECT
public:
    /// Builds the manager on the session's folders and starts it. `focusedElements`
    /// lets the focus return to the text field the user was in.
    static std::unique_ptr<AgentCompanionWiring> build(FrontmostApplicationSource& frontmost, NotificationCenter& bus,
                                                       ApplicationAgentHost::Dependencies host,
                                                       FocusedElementReader* focusedElements);
    ~AgentCompanionWiring() override;

    AgentSessionManager& manager() { return *m_manager; }
    ApplicationAgentHost& host() { return *m_host; }
    /// Installed-plugin notices and undelivered replies are shown there from now on.
    void showNoticesIn(WarningWindowController& warnings);

    // What the link handler, the recording control and the dictation's end ask.
    bool hasActiveSessions() const;
    std::optional<QString> displayedSession() const;
    bool wasAgentModeAtRecordingStart() const { return m_wasAgentModeAtStart; }
    void setWasAgentModeAtRecordingStart(bool wasAgentMode) { m_wasAgentModeAtStart = wasAgentMode; }

    // AgentSessionWindows
    int resolvePendingRequestForClose() override;
    QStringList activeSessionIds() const override;
    QString displayedSessionId() const override;
    bool pendingShowOnWindowClose() const override;
    void setPendingShowOnWindowClose(bool pending) override;
    void showSessionWithLayoutHint(const QString& sessionId) override;
    bool agentActivationPending() const override;

private:
    AgentCompanionWiring(std::unique_ptr<SystemReplyQueueClock> clock, FrontmostApplicationSource& frontmost,
                         NotificationCenter& bus, ApplicationAgentHost::Dependencies host,
                         FocusedElementReader* focusedElements);

    std::unique_ptr<SystemReplyQueueClock> m_clock;
    std::unique_ptr<ApplicationActivation> m_activation;
    std::unique_ptr<ApplicationAgentHost> m_host;
    std::unique_ptr<AgentSessionManager> m_manager;
    NotificationCenter& m_bus;
    WarningWindowController* m_warnings = nullptr;
    bool m_wasAgentModeAtStart = false;
};

} // namespace velm
