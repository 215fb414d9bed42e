#pragma once

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>
#include "ui/kit/WidgetBase.h"

class QLabel;
class QPushButton;
class QVariantAnimation;
class QVBoxLayout;

namespace velm {

class AgentPlugin;
class AgentPluginInstaller;
class NotificationCenter;
class SettingsCard;

/// The turning indicator of a running install; a click cancels the install.
class AgentInstallSpinner : public ButtonBase {
    Q_OBJECT
public:
    explicit AgentInstallSpinner(QWidget* parent = nullptr);
    qreal rotation() const { return m_rotation; }
    QSize sizeHint() const override { return QSize(20, 20); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVariantAnimation* m_turn;
    qreal m_rotation = 0;
};

/// One agent: its name and the state of our plugin for it (Install, the
/// spinner, Installed, Update).
class AgentPluginRow : public WidgetBase {
    Q_OBJECT
public:
    explicit AgentPluginRow(AgentPlugin& agent, QWidget* parent = nullptr);

    AgentPlugin& agent() const { return m_agent; }
    QPushButton* installButton() const { return m_install; }
    QPushButton* updateButton() const { return m_update; }
    QLabel* installedLabel() const { return m_installed; }
    /// "Not available on Linux": the agent has no install on this system.
    QLabel* unavailableLabel() const { return m_unavailable; }
    /// Why the last install failed.
    QLabel* errorLabel() const { return m_error; }
    AgentInstallSpinner* spinner() const { return m_spinner; }

private:
    void follow();
    void cancel();

    AgentPlugin& m_agent;
    QPushButton* m_install;
    QPushButton* m_update;
    QLabel* m_installed;
    QLabel* m_unavailable;
    QLabel* m_error;
    AgentInstallSpinner* m_spinner;
};

/// "Agent Plugins": a heading and a card with one row per agent whose
/// program is installed; absent altogether when there is none. Every agent
/// is refreshed when the section is shown and when a plugin install is announced.
class AgentPluginSection : public WidgetBase {
    Q_OBJECT
public:
    AgentPluginSection(AgentPluginInstaller& installer, NotificationCenter& bus, QWidget* parent = nullptr);

    QList<AgentPluginRow*> rows() const { return m_rows; }
    /// The heading and card show (some agent's program is installed).
    bool isSectionShown() const;
    /// Refreshes every agent, then shows the rows of the visible ones.
    void refreshAgents();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();

    AgentPluginInstaller& m_installer;
    QWidget* m_heading = nullptr;
    SettingsCard* m_card;
    QList<AgentPluginRow*> m_rows;
    QList<QWidget*> m_dividers;
    bool m_rebuildQueued = false;
};

} // namespace velm
