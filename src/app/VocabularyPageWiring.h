#pragma once

#include "ui/settings/SettingsPageBuilder.h"

#include <memory>

namespace velm {

class AudioPlayerEngine;
class NotificationCenter;
class OnboardingToastManager;
class OnboardingToastStore;
class SettingsManager;

/// The onboarding toasts the page shows; filled in at launch, when they are
/// built, and read when the page is made. Both null: no toasts.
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
    std::shared_ptr<const VocabularyPageToasts> toasts;
};

/// The factory of the settings window's Vocabulary page. Its notices show in
/// a warning overlay over the page, with the alert.
SettingsPageBuilder::Factory vocabularyPageFactory(VocabularyPageServices services);

} // namespace velm
