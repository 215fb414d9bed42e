#pragma once

#include "agent/AgentMCPManager.h"

#include <QWidget>
#include "ui/kit/WidgetBase.h"

class QLabel;
class QVBoxLayout;

namespace velm {

class AgentLogo;
class AgentPanelController;
class ConfigurationToggle;
class FavoriteStarButton;

/// One desktop agent application of the meeting agent panel: logo, name,
/// a notice, the progress while the manager works on it, the default star
/// and the switch.
class MeetingAgentRow : public WidgetBase {
    Q_OBJECT
public:
    MeetingAgentRow(AgentPanelController& panel, AgentMCPClient client, QWidget* parent = nullptr);

    AgentMCPClient client() const { return m_client; }
    ConfigurationToggle* toggle() const { return m_toggle; }
    FavoriteStarButton* star() const { return m_star; }
    QLabel* noticeLabel() const { return m_notice; }
    QLabel* progressLabel() const { return m_progressText; }
    QWidget* progress() const { return m_progress; }
    void follow();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    AgentPanelController& m_panel;
    AgentMCPClient m_client;
    QLabel* m_notice;
    QWidget* m_progress;
    QLabel* m_progressText;
    FavoriteStarButton* m_star;
    ConfigurationToggle* m_toggle;
    bool m_hovered = false;
    bool m_following = false;
};

/// The list of desktop agent applications a finished meeting can be opened
/// in: one row per detected application, the footer with the last failure.
/// It refreshes the manager when it comes on screen. Main thread.
class MeetingAgentPanel : public WidgetBase {
    Q_OBJECT
public:
    explicit MeetingAgentPanel(AgentPanelController& panel, QWidget* parent = nullptr);

    QList<MeetingAgentRow*> rows() const { return m_rows; }
    QLabel* emptyLabel() const { return m_empty; }
    QLabel* footerLabel() const { return m_footer; }
    /// The logo key of a client's row.
    static QString logoKey(AgentMCPClient client);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void follow();

    AgentPanelController& m_panel;
    QVBoxLayout* m_rowsLayout;
    QList<MeetingAgentRow*> m_rows;
    QList<QWidget*> m_dividers;
    QLabel* m_empty;
    QWidget* m_footerDivider;
    QLabel* m_footer;
};

} // namespace velm
