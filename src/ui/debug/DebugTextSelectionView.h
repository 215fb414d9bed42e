#pragma once

#include "ui/debug/DebugAgentInputs.h"

#include <QDateTime>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include "ui/kit/WidgetBase.h"

class QButtonGroup;
class QStackedWidget;

namespace velm {

class AgentSessionManager;
class AgentSimulationTab;
class DebugAgentSimulation;
class DebugAgentDisplay;
class DebugAgentSurface;
class DebugContextReader;
class DebugMuffleTab;
class DebugWindowManager;
class ForcedHostPanel;
class InspectorTab;
class K4Cloud;
class ModeManager;
class ModelManager;
class OnboardingToastStore;
class PasteClipboard;
class SuggestedModeHistory;
class SuggestedModesPanel;
class UserDefaults;

/// The debug window's tabs, in the tab bar's order.
enum class DebugPanelTab { inspector, agentUI, modeUpdates, k4, muffle };

namespace debugtab {
QList<DebugPanelTab> allTabs();
/// The raw value, which is the segment's title.
QString title(DebugPanelTab tab);
std::optional<DebugPanelTab> fromRaw(const QString& raw);
} // namespace debugtab

/// What the debug window reads and drives; the composition root fills it.
struct DebugWindowServices {
    DebugContextReader& reader;
    UserDefaults& defaults;
    AgentSessionManager& agents;
    DebugAgentDisplay& agentDisplay;
    K4Cloud& k4;
    ModeManager& modes;
    SuggestedModeHistory& suggestions;
    /// Null: no mode can be built for a suggestion.
    ModelManager* models = nullptr;
    QString supportFolder;
    /// Null: the device identifier cannot be copied.
    PasteClipboard* clipboard = nullptr;
    QString deviceIdentifier;
    /// Null: Reset of the onboarding toasts does nothing.
    OnboardingToastStore* toasts = nullptr;
    /// Null: the simulated surface cannot be shown.
    DebugAgentSurface* surface = nullptr;
    QString agentExchangeFolder;
    std::function<QDateTime()> now;
};

/// The debug window's root view: the segmented tab bar and the selected
/// tab's content. Every tab's state lives here, so switching tabs keeps it;
/// a new window builds a new view with every state at its default. Leaving
/// the Inspector, or closing, stops its monitoring. Main thread only.
class DebugTextSelectionView : public WidgetBase {
    Q_OBJECT
public:
    static constexpr QSize kContentSize{720, 860};

    explicit DebugTextSelectionView(DebugWindowServices services, QWidget* parent = nullptr);
    ~DebugTextSelectionView() override;

    DebugPanelTab selectedTab() const { return m_selectedTab; }
    void selectTab(DebugPanelTab tab);

    DebugWindowManager& manager() const { return *m_manager; }
    DebugAgentSimulation& simulation() const { return *m_simulation; }
    InspectorTab& inspector() const { return *m_inspector; }
    AgentSimulationTab& agentTab() const { return *m_agentTab; }
    SuggestedModesPanel& suggestedModes() const { return *m_suggestedModes; }
    ForcedHostPanel& forcedHost() const { return *m_forcedHost; }
    DebugMuffleTab& muffleTab() const { return *m_muffle; }
    const DebugAgentInputs& agentInputs() const { return m_agentInputs; }

protected:
    void hideEvent(QHideEvent* event) override;

private:
    DebugWindowServices m_services;
    // The tabs' state.
    DebugPanelTab m_selectedTab = DebugPanelTab::agentUI;
    double m_refreshRateSlider = 1.0;
    QString m_debugActionFeedback;
    DebugAgentInputs m_agentInputs;
    QString m_k4Selection;
    QString m_k4CustomHost;
    QString m_k4Feedback;
    QString m_modeUpdateFeedback;

    std::unique_ptr<DebugWindowManager> m_manager;
    std::unique_ptr<DebugAgentSimulation> m_simulation;
    QButtonGroup* m_tabBar;
    QStackedWidget* m_pages;
    InspectorTab* m_inspector;
    AgentSimulationTab* m_agentTab;
    SuggestedModesPanel* m_suggestedModes;
    ForcedHostPanel* m_forcedHost;
    DebugMuffleTab* m_muffle;
};

} // namespace velm
