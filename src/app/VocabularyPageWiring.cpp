/*
 * Builds the Vocabulary page on demand, with one alert and one warning state that the returned
 * factory keeps alive and hands to each page it makes.
 */
#include "app/VocabularyPageWiring.h"

#include "audio/AlertSound.h"
#include "audio/SoundEffectManager.h"
#include "platform/linux/PulseAudioPlayback.h"
#include "ui/dialogs/WarningState.h"
#include "ui/vocabulary/VocabularyView.h"

#include <QApplication>

#include <memory>

namespace velm {

namespace {

/// Where no sound-effect player exists, the desktop's own beep.
class DesktopBeep final : public AlertSound {
public:
    void play() override { QApplication::beep(); }
};

} // namespace

SettingsPageBuilder::Factory vocabularyPageFactory(VocabularyPageServices services)
{
    std::shared_ptr<AlertSound> alert;
    if (services.soundEngine) {
        alert =
            std::make_shared<SoundEffectAlertSound>(*services.soundEngine, SoundEffectManager::defaultSoundsFolder(),
                                                    [] { return std::make_unique<PulseAudioPlayback>(); });
    } else {
        alert = std::make_shared<DesktopBeep>();
    }
    // The state gets only a raw pointer to the alert, so the factory below captures the alert as
    // well to keep it alive.
    auto warnings = std::make_shared<WarningState>(alert.get());
    return [services, alert, warnings](QWidget* parent) -> SettingsPage* {
        // Read when a page is made, not when the factory is, so toasts filled in between the two
        // still reach the page.
        const VocabularyPageToasts toasts = services.toasts ? *services.toasts : VocabularyPageToasts{};
        return new VocabularyView({services.settings, services.bus, *warnings, toasts.store, toasts.manager}, parent);
    };
}

} // namespace velm
