#pragma once

#include "shell/WhatsNewStore.h"
#include "ui/settings/HomeView.h"
#include "ui/settings/SettingsNavigation.h"
#include "ui/settings/SettingsPageBuilder.h"
#include "ui/windows/NormalWindow.h"

#include <memory>

namespace velm {

class ApplicationState;
class HistoryManager;
class NotificationCenter;
class SettingsWindowController;
class UserDefaults;

/// The settings window's controller and view, built from the services they
/// read. Keeps the window's shared state in step with the application
/// state (pending page, page shown, sidebar collapse) and remembers the
/// collapse in the user defaults. Main thread only.
class SettingsWindowViews {
public:
    /// `pages` holds the pages other areas add; Home is added here.
    SettingsWindowViews(ApplicationState& state, UserDefaults& defaults, NotificationCenter& bus,
                        HistoryManager& history, SettingsPageBuilder pages = {}, HomeView::Parts home = {});
    ~SettingsWindowViews();
    SettingsWindowViews(const SettingsWindowViews&) = delete;
    SettingsWindowViews& operator=(const SettingsWindowViews&) = delete;

    /// The settings window's content: the root view, built once and kept.
    WindowViewFactory factory();
    SettingsWindowController& controller() { return *m_controller; }

private:
    SettingsNavigation m_navigation;
    WhatsNewStore m_whatsNew;
    std::unique_ptr<SettingsWindowController> m_controller;
};

} // namespace velm
