#pragma once

#include <QWidget>

#include <memory>
#include "ui/kit/WidgetBase.h"

class QAbstractButton;
class QLabel;

namespace velm {

class AgentMCPManager;
class AgentPanelController;
class DelayScheduler;
class MeetingAgentPanel;
class SettingsGroup;
class UserDefaults;

/// The meeting settings sheet's "Agents" card: the agent applications that
/// can read meetings (the meeting agent panel), and under it a line whose
/// button copies a setup prompt for any other agent as plain text. After a
/// copy the button shows a check mark for two seconds. Main thread only.
class MeetingAgentsConfigurationView : public WidgetBase {
    Q_OBJECT
public:
    /// The command that installs the command-line program, when this build
    /// has one to offer; none: the prompt says there is no Linux build.
    static constexpr auto kInstallCommandKey = "companionInstallCommand";
    static constexpr double kCopiedSeconds = 2.0;

    /// Everything outlives the view.
    struct Dependencies {
        AgentMCPManager& agents;
        UserDefaults& defaults;
        /// Times the check mark.
        DelayScheduler& delays;
    };

    explicit MeetingAgentsConfigurationView(Dependencies dependencies, QWidget* parent = nullptr);
    ~MeetingAgentsConfigurationView() override;

    SettingsGroup* group() const { return m_group; }
    MeetingAgentPanel* panel() const { return m_panel; }
    QAbstractButton* copyButton() const { return m_copy; }
    /// True from a copy until two seconds after it.
    bool copiedSetupPrompt() const { return m_copied; }

    /// The prompt for an install command (empty: none is offered).
    static QString setupPrompt(const QString& installCommand);
    /// The prompt as the button copies it now.
    QString setupPrompt() const;

    /// Copies the prompt as a press of the button does.
    void copySetupPrompt();

signals:
    void copiedSetupPromptChanged(bool copied);

private:
    void setCopied(bool copied);

    Dependencies m_deps;
    std::unique_ptr<AgentPanelController> m_controller;
    SettingsGroup* m_group = nullptr;
    MeetingAgentPanel* m_panel = nullptr;
    QAbstractButton* m_copy = nullptr;
    bool m_copied = false;
    /// Ends with the view, so a pending reset does nothing after it.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace velm
