#pragma once

#include "ui/settings/SettingsPageBuilder.h"

namespace velm {

class ApplicationState;
class AppearanceService;
class AutomaticUpdateChecks;
class ModeManager;
class NotificationCenter;
class RecordingRetention;
class ShortcutManager;
class UpdateCheckPresenter;
class UserDefaults;
class Vault;

/// What the Configuration page acts through in the running application.
struct ConfigurationPageServices {
    ApplicationState& state;
    UserDefaults& defaults;
    NotificationCenter& bus;
    AppearanceService& appearance;
    ShortcutManager& shortcuts;
    ModeManager& modes;
    /// Null when the recording database is not open.
    const RecordingRetention* retention;
    const Vault& vault;
    UpdateCheckPresenter& updateCheck;
    AutomaticUpdateChecks& automaticUpdateChecks;
    /// Whether an update feed is set: without one the page offers no update rows.
    bool updateFeedConfigured;
};

/// The factory of the settings window's Configuration page.
SettingsPageBuilder::Factory configurationPageFactory(ConfigurationPageServices services);

} // namespace velm
