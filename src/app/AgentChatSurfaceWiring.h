#pragma once

#include "ui/agent/ChatSurfaceSource.h"

#include <QRect>

#include <functional>
#include <memory>
#include <optional>

namespace velm {

class AgentSessionManager;
class ApplicationState;
class ChatSurface;
class KeyboardHandOff;
class NotificationCenter;
class WarningWindowController;

/// The chat surface's source over the agent session manager and the
/// application state. Main thread only.
class AgentManagerChatSurfaceSource final : public ChatSurfaceSource {
    Q_OBJECT
public:
    AgentManagerChatSurfaceSource(AgentSessionManager& manager, ApplicationState& state, NotificationCenter& bus,
                                  QObject* parent = nullptr);

    /// The disable warning is shown there from now on.
    void showWarningsIn(WarningWindowController& warnings) { m_warnings = &warnings; }

    bool isAwaitingReply() const override;
    QString agentName() const override;
    QString agentProject() const override;
    QString agentBranch() const override;
    QString agentTitle() const override;
    QString summaryText() const override;
    const AgentPromptState& prompt() const override;
    bool bypassMode() const override;
    int activeSessionCount() const override;
    std::optional<AgentLayoutHint> layoutHint() const override;
    void setLayoutHint(const std::optional<AgentLayoutHint>& hint) override;
    double textOpacity() const override { return m_textOpacity; }
    void setTextOpacity(double opacity) override;
    void setContentWidth(double width) override;
    void setPendingMessage(const QString& text) override;
    void setSelectedOptions(const QSet<QString>& options) override;
    void setElicitationAnswers(int questionIndex, const QSet<QString>& answers) override;
    void setElicitationQuestionIndex(int index) override;
    void setOptionFocusIndex(int index) override;
    quint64 returnWindow() const override;
    void postSendMessage() override;
    void postCancelSend() override;
    void revokeBypassMode() override;
    void disableCurrentSession() override;
    void askToDisableForSession(const QString& agent, QWidget* anchor, std::function<void()> confirm) override;

private:
    AgentSessionManager& m_manager;
    ApplicationState& m_state;
    NotificationCenter& m_bus;
    WarningWindowController* m_warnings = nullptr; ///< outlives every click on the surface
    double m_textOpacity = 1;
};

/// Builds the chat surface panel for the recording window on its first use.
class AgentChatSurfaceWiring {
public:
    AgentChatSurfaceWiring(AgentSessionManager& manager, ApplicationState& state, NotificationCenter& bus);
    ~AgentChatSurfaceWiring();

    std::unique_ptr<ChatSurface> makeChatSurface();
    AgentManagerChatSurfaceSource& source() { return m_source; }
    /// The window the surface leaves visible and clickable (the recorder
    /// pill's), none while it is not shown.
    void keepClearOf(std::function<std::optional<QRect>()> frame) { m_keepClear = std::move(frame); }

private:
    AgentManagerChatSurfaceSource m_source;
    std::function<std::optional<QRect>()> m_keepClear;
    /// On X11 only: elsewhere the keyboard goes back the usual way.
    std::unique_ptr<KeyboardHandOff> m_handOff;
};

} // namespace velm
