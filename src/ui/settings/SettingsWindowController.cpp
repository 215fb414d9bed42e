/*
 * Holds the selected page's identifier and passes on changes from the navigation object. Rows,
 * pages and pending requests for known pages meet in selectTab, which stores the identifier, tells
 * the navigation and then either emits selectedTabChanged or, for the page already shown, posts a
 * notification. The sidebar's collapse is not stored here: toggleSidebar writes it to the
 * navigation, whose signal is sent on from this class.
 */
#include "ui/settings/SettingsWindowController.h"

#include "ui/kit/DelayScheduler.h"
#include "ui/settings/SettingsNavigation.h"
#include "ui/settings/SettingsPage.h"
#include "ui/settings/SettingsView.h"
#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"

namespace velm {

SettingsWindowController::SettingsWindowController(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_dependencies(std::move(dependencies))
{
    SettingsNavigation& navigation = m_dependencies.navigation;
    connect(&navigation, &SettingsNavigation::pendingTabChanged, this, &SettingsWindowController::applyPendingTab);
    connect(&navigation, &SettingsNavigation::sidebarCollapsedChanged, this,
            [this] { emit sidebarCollapsedChanged(sidebarCollapsed()); });
    // A page asked for before the window existed is shown when it opens.
    applyPendingTab();
}

SettingsWindowController::~SettingsWindowController()
{
    // The view refers back to this controller, so it must go first. The pointer is null if its
    // window has already deleted it.
    delete m_view.data();
}

bool SettingsWindowController::sidebarCollapsed() const
{
    return m_dependencies.navigation.sidebarCollapsed();
}

DelayScheduler& SettingsWindowController::scheduler() const
{
    return m_dependencies.scheduler ? *m_dependencies.scheduler : DelayScheduler::qtTimers();
}

SettingsView* SettingsWindowController::view(QWidget* window)
{
    // The window counts only when a view is built; a later call returns the kept view and leaves
    // its parent alone.
    if (!m_view)
        m_view = new SettingsView(*this, window);
    return m_view;
}

SettingsView* SettingsWindowController::existingView() const
{
    return m_view.data();
}

void SettingsWindowController::addPage(SettingsViewTab tab, SettingsPageBuilder::Factory factory)
{
    m_dependencies.pages.add(tab, std::move(factory));
}

SettingsPage* SettingsWindowController::buildPage(QWidget* parent) const
{
    SettingsPage* page = m_dependencies.pages.build(m_selectedTabID, parent);
    connect(page, &SettingsPage::tabRequested, this, &SettingsWindowController::selectTab);
    return page;
}

void SettingsWindowController::selectTab(SettingsViewTab tab)
{
    const QString id = rawValue(tab);
    const bool reselection = id == m_selectedTabID;
    // Set before any signal, because the view answers selectedTabChanged by calling buildPage,
    // which reads this field.
    m_selectedTabID = id;
    m_dependencies.navigation.setCurrentTab(id);
    if (reselection) {
        // Observers run after the selection is in place.
        m_dependencies.bus.postOnMain(QString(notifications::settingsTabReselected), id);
        return;
    }
    emit selectedTabChanged(id);
}

void SettingsWindowController::toggleSidebar()
{
    m_dependencies.navigation.setSidebarCollapsed(!m_dependencies.navigation.sidebarCollapsed());
}

void SettingsWindowController::applyPendingTab()
{
    const QString pending = m_dependencies.navigation.pendingTab();
    // Also ends the call that clearing the pending tab below may set off through
    // pendingTabChanged.
    if (pending.isEmpty())
        return;
    const std::optional<SettingsViewTab> tab = settingsViewTabFromRawValue(pending);
    if (tab) {
        selectTab(*tab);
    } else {
        // A page nobody knows: the fallback page says so.
        const bool changed = m_selectedTabID != pending;
        m_selectedTabID = pending;
        if (changed)
            emit selectedTabChanged(pending);
    }
    m_dependencies.navigation.setPendingTab(QString());
}

} // namespace velm
