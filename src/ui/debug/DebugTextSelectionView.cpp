#include "ui/debug/DebugTextSelectionView.h"

#include "ui/debug/AgentSimulationTab.h"
#include "ui/debug/DebugAgentSimulation.h"
#include "ui/debug/DebugMuffleTab.h"
#include "ui/debug/DebugWindowManager.h"
#include "ui/debug/ForcedHostPanel.h"
#include "ui/debug/InspectorTab.h"
#include "ui/debug/SuggestedModesPanel.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace velm {

namespace debugtab {

QList<DebugPanelTab> allTabs()
{
    return {DebugPanelTab::inspector, DebugPanelTab::agentUI, DebugPanelTab::modeUpdates, DebugPanelTab::k4,
            DebugPanelTab::muffle};
}

QString title(DebugPanelTab tab)
{
    switch (tab) {
    case DebugPanelTab::inspector: return QStringLiteral("Inspector");
    case DebugPanelTab::agentUI: return QStringLiteral("Agent UI");
    case DebugPanelTab::modeUpdates: return QStringLiteral("Mode Updates");
    case DebugPanelTab::k4: return QStringLiteral("K4 Host");
    case DebugPanelTab::muffle: return QStringLiteral("Zuruve");
    }
    return {};
}

std::optional<DebugPanelTab> fromRaw(const QString& raw)
{
    for (DebugPanelTab tab : allTabs()) {
        if (title(tab) == raw)
            return tab;
    }
    return std::nullopt;
}

} // namespace debugtab

namespace {

QWidget* groupPage(const QString& title, QWidget* content)
{
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto* box = new QGroupBox(title, page);
    auto* inside = new QVBoxLayout(box);
    inside->setSpacing(10);
    inside->addWidget(content);
    column->addWidget(box);
    column->addStretch(1);
    return page;
}

} // namespace

DebugTextSelectionView::DebugTextSelectionView(DebugWindowServices services, QWidget* parent)
    : WidgetBase(parent), m_services(std::move(services))
{
    setObjectName(QStringLiteral("DebugTextSelectionView"));
    m_manager = std::make_unique<DebugWindowManager>(m_services.reader, m_services.now);
    m_simulation = std::make_unique<DebugAgentSimulation>(
        DebugAgentSimulation::Dependencies{m_services.agents, m_services.agentDisplay, m_services.surface,
                                           m_services.agentExchangeFolder, m_services.now});

    auto* column = new QVBoxLayout(this);
    column->setSpacing(12);
    auto* bar = new QHBoxLayout;
    bar->setSpacing(0);
    m_tabBar = new QButtonGroup(this);
    m_tabBar->setExclusive(true);
    for (DebugPanelTab tab : debugtab::allTabs()) {
        auto* segment = new QPushButton(debugtab::title(tab), this);
        segment->setObjectName(QStringLiteral("tab-") + debugtab::title(tab));
        segment->setCheckable(true);
        segment->setAccessibleName(debugtab::title(tab));
        m_tabBar->addButton(segment, int(tab));
        bar->addWidget(segment);
    }
    bar->addStretch(1);
    column->addLayout(bar);

    m_pages = new QStackedWidget(this);
    m_inspector =
        new InspectorTab(*m_manager, m_refreshRateSlider,
                         {m_services.defaults, m_services.toasts, m_services.clipboard, m_services.deviceIdentifier},
                         m_debugActionFeedback);
    m_pages->addWidget(m_inspector);

    auto* agentScroll = new QScrollArea;
    agentScroll->setWidgetResizable(true);
    agentScroll->setFrameShape(QFrame::NoFrame);
    agentScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_agentTab = new AgentSimulationTab(*m_simulation, m_agentInputs);
    agentScroll->setWidget(m_agentTab);
    m_pages->addWidget(agentScroll);

    m_suggestedModes = new SuggestedModesPanel(
        {m_services.modes, m_services.suggestions, m_services.models, m_services.supportFolder}, m_modeUpdateFeedback);
    m_pages->addWidget(groupPage(QStringLiteral("Suggested Modes"), m_suggestedModes));
    m_forcedHost = new ForcedHostPanel(m_services.k4, m_k4Selection, m_k4CustomHost, m_k4Feedback);
    m_pages->addWidget(groupPage(QStringLiteral("Forced Host"), m_forcedHost));
    m_muffle = new DebugMuffleTab(m_services.defaults);
    m_pages->addWidget(m_muffle);
    column->addWidget(m_pages, 1);

    connect(m_tabBar, &QButtonGroup::idClicked, this, [this](int id) { selectTab(DebugPanelTab(id)); });
    // On appear: the slider takes the manager's rate, the host its stored value.
    m_refreshRateSlider = m_manager->refreshRate();
    m_forcedHost->loadStoredHost();
    selectTab(m_selectedTab);
}

DebugTextSelectionView::~DebugTextSelectionView()
{
    m_manager->stopMonitoring();
    // The tabs refer to the manager and the simulation: they go first.
    delete m_pages;
}

void DebugTextSelectionView::selectTab(DebugPanelTab tab)
{
    m_selectedTab = tab;
    if (tab != DebugPanelTab::inspector)
        m_manager->stopMonitoring();
    if (QAbstractButton* segment = m_tabBar->button(int(tab)))
        segment->setChecked(true);
    m_pages->setCurrentIndex(int(debugtab::allTabs().indexOf(tab)));
}

void DebugTextSelectionView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_manager->stopMonitoring();
}

} // namespace velm
