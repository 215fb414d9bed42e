/*
 * Turns the running services into the settings window's Configuration page. The returned factory
 * packs the services into the view's dependencies at each call, partly as references and partly as
 * small callbacks that ask the service when the page needs the answer. It then creates the view
 * and connects the mode list and the application state to the parts that show them. The services
 * are held by reference, so they must outlive the factory and its pages.
 */
#include "app/ConfigurationPageWiring.h"

#include "app/LaunchOnLogin.h"
#include "cloud/Vault.h"
#include "dictation/ApplicationState.h"
#include "input/GlobeKeyActions.h"
#include "modes/ModeManager.h"
#include "shell/AutomaticUpdateChecks.h"
#include "shell/UpdateCheckPresenter.h"
#include "ui/settings/ConfigurationView.h"
#include "ui/settings/RecordingWindowSelectorView.h"
#include "ui/settings/ShortcutsConfigurationView.h"

namespace velm {

SettingsPageBuilder::Factory configurationPageFactory(ConfigurationPageServices services)
{
    // This desktop keeps no action of its own for the Fn key.
    auto globeKey = std::make_shared<DesktopGlobeKeyActions>();
    // The copied struct still refers to the same services. The page gets a plain reference to
    // *globeKey, so a copy of the factory must live as long as its pages.
    return [services, globeKey](QWidget* parent) -> SettingsPage* {
        ApplicationState& state = services.state;
        const Vault& vault = services.vault;
        UpdateCheckPresenter& updateCheck = services.updateCheck;
        AutomaticUpdateChecks& automatic = services.automaticUpdateChecks;
        ConfigurationView::Dependencies dependencies{services.defaults, services.bus, services.appearance,
                                                     services.shortcuts, *globeKey};
        dependencies.retention = services.retention;
        // Asked at call time, so a policy cached after the page was built still counts; without
        // one there is no retention policy.
        dependencies.retentionPolicy = [&vault]() -> std::optional<RetentionPolicy> {
            const auto policy = vault.cachedOrganizationPolicy();
            if (!policy)
                return std::nullopt;
            return RetentionPolicy{policy->recordingRetentionDuration, policy->organization.name};
        };
        // A snapshot for the first display; the modesChanged connection below keeps the count
        // current.
        dependencies.modeCount = int(services.modes.modes().size());
        dependencies.isMinimized = [&state] { return state.isMinimized(); };
        dependencies.alwaysShowMiniRecorder = [&state] { return state.alwaysShowMiniRecorder(); };
        dependencies.setAlwaysShowMiniRecorder = [&state](bool show) { state.setAlwaysShowMiniRecorder(show); };
        dependencies.setLaunchOnLogin = [](bool enabled) { LaunchOnLogin().setEnabled(enabled); };
        dependencies.isLaunchOnLoginEnabled = [] { return LaunchOnLogin().isEnabled(); };
        dependencies.checkForUpdates = [&updateCheck] { updateCheck.checkForUpdates(); };
        dependencies.setAutomaticUpdateChecks = [&automatic](bool on) { automatic.setEnabled(on); };
        dependencies.updateFeedConfigured = services.updateFeedConfigured;

        auto* page = new ConfigurationView(std::move(dependencies), parent);
        ShortcutsConfigurationView* shortcuts = page->shortcuts();
        // With the view as context the connection ends when the page is deleted, though the mode
        // manager lives on.
        QObject::connect(&services.modes, &ModeManager::modesChanged, shortcuts,
                         [shortcuts, &modes = services.modes] { shortcuts->setModeCount(int(modes.modes().size())); });
        RecordingWindowSelectorView* selector = page->recordingWindowSelector();
        QObject::connect(&state, &ApplicationState::alwaysShowMiniRecorderChanged, selector,
                         &RecordingWindowSelectorView::syncAlwaysShow);
        QObject::connect(&state, &ApplicationState::isMinimizedChanged, selector,
                         &RecordingWindowSelectorView::syncSelection);
        return page;
    };
}

} // namespace velm
