#pragma once

#include "ui/settings/SettingsPageBuilder.h"

#include <memory>

namespace velm {

class AudioPlayerEngine;
class NotificationCenter;
class OnboardingToastManager;
class OnboardingToastStore;
class SettingsManager;

/// The onboarding toasts the page shows. They and the views are built at
/// different points of the launch, which fills this in once both exist and
/// before any page can be made; a page reads it as it is made. Both null: no
/// toasts.
struct VocabularyPageToasts {
    OnboardingToastStore* store = nullptr;
    OnboardingToastManager* manager = nullptr;
};

/// What the Vocabulary page acts through in the running application.
struct VocabularyPageServices {
    SettingsManager& settings;
    NotificationCenter& bus;
    /// Plays the notices' alert; null: the desktop's beep.
    AudioPlayerEngine* soundEngine = nullptr;
    /// Null: no toasts.
    std::shared_ptr<const VocabularyPageToasts> toasts;
};

/// The factory of the settings window's Vocabulary page. Its notices show in
/// a warning overlay over the page, with the alert.
SettingsPageBuilder::Factory vocabularyPageFactory(VocabularyPageServices services);

} // namespace velm
