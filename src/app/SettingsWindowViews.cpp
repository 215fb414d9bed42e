#include "app/SettingsWindowViews.h"

#include "dictation/ApplicationState.h"
#include "ui/settings/HomeView.h"
#include "ui/settings/SettingsView.h"
#include "ui/settings/SettingsWindowController.h"
#include "util/UserDefaults.h"

namespace velm {

SettingsWindowViews::SettingsWindowViews(ApplicationState& state, UserDefaults& defaults, NotificationCenter& bus,
                                         HistoryManager& history, SettingsPageBuilder pages, HomeView::Parts home)
    : m_whatsNew(defaults)
{
    const QString collapsedKey = QString::fromLatin1(SettingsNavigation::kSidebarCollapsedKey);
    state.setSettingsSidebarCollapsed(SettingsNavigation::collapsedFromStored(defaults.value(collapsedKey)));
    m_navigation.setSidebarCollapsed(state.settingsSidebarCollapsed());
    m_navigation.setCurrentTab(state.currentSettingsTab());
    m_navigation.setPendingTab(state.pendingSettingsTab());

    // Both ways: the application sets a pending page, the window consumes it
    // and publishes the page shown and the collapse.
    SettingsNavigation& navigation = m_navigation;
    QObject::connect(&state, &ApplicationState::pendingSettingsTabChanged, &navigation,
                     [&state, &navigation] { navigation.setPendingTab(state.pendingSettingsTab()); });
    QObject::connect(&navigation, &SettingsNavigation::pendingTabChanged, &state,
                     [&state, &navigation] { state.setPendingSettingsTab(navigation.pendingTab()); });
    QObject::connect(&navigation, &SettingsNavigation::currentTabChanged, &state,
                     [&state, &navigation] { state.setCurrentSettingsTab(navigation.currentTab()); });
    QObject::connect(&state, &ApplicationState::settingsSidebarCollapsedChanged, &navigation,
                     [&state, &navigation] { navigation.setSidebarCollapsed(state.settingsSidebarCollapsed()); });
    QObject::connect(&navigation, &SettingsNavigation::sidebarCollapsedChanged, &state,
                     [&state, &navigation, &defaults, collapsedKey] {
                         state.setSettingsSidebarCollapsed(navigation.sidebarCollapsed());
                         defaults.setValue(collapsedKey, navigation.sidebarCollapsed());
                     });

    pages.add(SettingsViewTab::home, [&history, &bus, home = std::move(home)](QWidget* parent) {
        return new HomeView(history, bus, home, parent);
    });
    m_controller = std::make_unique<SettingsWindowController>(
        SettingsWindowController::Dependencies{navigation, bus, m_whatsNew, std::move(pages)});
}

SettingsWindowViews::~SettingsWindowViews() = default;

WindowViewFactory SettingsWindowViews::factory()
{
    return [this](QWidget* window, std::function<void()>) -> QWidget* { return m_controller->view(window); };
}

} // namespace velm
