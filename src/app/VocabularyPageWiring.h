#pragma once

#include "ui/settings/SettingsPageBuilder.h"

namespace velm {

class AudioPlayerEngine;
class NotificationCenter;
class SettingsManager;

/// What the Vocabulary page acts through in the running application.
struct VocabularyPageServices {
    SettingsManager& settings;
    NotificationCenter& bus;
    /// Plays the notices' alert; null: the desktop's beep.
    AudioPlayerEngine* soundEngine = nullptr;
};

/// The factory of the settings window's Vocabulary page. Its notices show in
/// a warning overlay over the page, with the alert.
SettingsPageBuilder::Factory vocabularyPageFactory(VocabularyPageServices services);

} // namespace velm
