#pragma once

#include "ui/settings/SettingsPageBuilder.h"
#include "util/http/NetworkAccess.h"

namespace velm {

class ModeManager;
class ModelManager;
class NotificationCenter;
class SettingsManager;
class UserDefaults;
class Vault;

/// What the Models library page acts through in the running application.
struct ModelLibraryPageServices {
    ModelManager& models;
    SettingsManager& settings;
    ModeManager& modes;
    NotificationCenter& bus;
    /// The custom model form's endpoint settings.
    UserDefaults& defaults;
    /// Where installed models live.
    QString supportFolder;
    NetworkAccess network;
    /// The organisation policy and its name; null: none.
    const Vault* vault = nullptr;
};

/// The factory of the settings window's Models library page. Its
/// confirmations show in a warning overlay over the page.
SettingsPageBuilder::Factory modelLibraryPageFactory(ModelLibraryPageServices services);

} // namespace velm
