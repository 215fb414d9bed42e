#pragma once

#include "app/DeepLinkEnvironment.h"
#include "app/HotKeyEnvironment.h"

#include <QCoroTask>

#include <functional>

class QWidget;
class QWindow;

namespace velm {

class AgentSessionManager;

class ModeManager;
class RecordingControl;

/// The window and shell operations the hot keys and links reach. Empty: not available.
struct ShellDependencies {
    std::function<void(bool)> setModeChangeShown;
    std::function<void()> closeRecordingWindow;
    std::function<void()> refreshMenus;
    std::function<void()> showSettingsWindow;
    /// Transcribes a local audio or video file through the dictation.
    std::function<QCoro::Task<void>(QString path)> transcribeFile;
};

/// The hot-key handlers' view of the real services. Until the agent windows
/// are set, no recording window or chat panel takes the keyboard and no agent
/// reply can be sent. Main thread only.
class ServiceHotKeyEnvironment final : public HotKeyEnvironment {
public:
    ServiceHotKeyEnvironment(ModeManager& modes, ShellDependencies dependencies)
        : m_modes(modes), m_dependencies(std::move(dependencies))
    {
    }
    /// The windows that answer an agent, looked up when asked (either may be null).
    struct AgentWindows {
        AgentSessionManager* agents = nullptr;
        std::function<QWidget*()> recordingWindow;
        std::function<QWidget*()> chatSurfaceWindow;
    };
    void setAgentWindows(AgentWindows windows) { m_agentWindows = std::move(windows); }

    void setModeChangeShown(bool shown) override;
    void closeRecordingWindow() override;
    bool isRecordingWindowKey() const override;
    bool isChatPanelKey() const override;
    void leaveChatPanel() override;
    bool isNavigationWindow(const QWindow* window) const override;
    QStringList modeKeysWithShortcut() override;
    void activateMode(const QString& key, bool notify) override;
    bool canSendPendingMessage() const override;
    quint64 shownAgentRequest() const override;

private:
    ModeManager& m_modes;
    ShellDependencies m_dependencies;
    AgentWindows m_agentWindows;
};

/// The link handler's view of the real services. File transcription and the
/// coding-agent companion are not part of this build: those links are logged
/// and do nothing. Main thread only.
class ServiceDeepLinkEnvironment final : public DeepLinkEnvironment {
public:
    ServiceDeepLinkEnvironment(RecordingControl& control, ModeManager& modes, ShellDependencies dependencies)
        : m_control(control), m_modes(modes), m_dependencies(std::move(dependencies))
    {
    }
    QCoro::Task<void> toggleRecording() override;
    QCoro::Task<void> startRecordingIfIdle() override;
    QCoro::Task<void> stopRecordingIfActive() override;
    QCoro::Task<void> transcribeFile(const QString& fileUrl) override;
    void showSettingsWindow() override;
    void refreshMenus() override;
    QStringList modeKeys() override;
    std::optional<QString> readModeKey(const QString& key) override;
    void selectMode(const QString& key) override;
    /// The coding-agent companion; without one its links do nothing.
    void setAgentCompanion(AgentSessionManager* agents) { m_agents = agents; }
    bool hasActiveAgentSessions() override;
    void setAgentActivationPending() override;
    QString lastFocusedExternalApplication() override;
    void handleAgentUpdate(const QString& url) override;
    void handleAgentDismiss(const QString& url) override;
    void scheduleInboxProcessing() override;
    void restoreFocusToExternalApp(bool force) override;
    void handleAgentInstalledLink(const QString& agent) override;

private:
    RecordingControl& m_control;
    ModeManager& m_modes;
    ShellDependencies m_dependencies;
    AgentSessionManager* m_agents = nullptr;
};

} // namespace velm
