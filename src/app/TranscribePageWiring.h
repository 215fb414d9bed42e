#pragma once

#include "ui/modes/ModeActivationCard.h"
#include "ui/settings/SettingsPageBuilder.h"

#include <QString>

#include <functional>
#include <memory>

class QWidget;

namespace velm {

class AppFolders;
class KeyboardLayoutManager;
class ApplicationState;
class ModelManagerSuggestedModeModels;
class ModeUpdateRegistry;
class SuggestedModeHistory;
struct VocabularyPageToasts;
class ModeManager;
class ModelManager;
class ModelManagerTierDownloads;
class ModelManagerPickerSource;
class ModelManagerTierLookup;
class NotificationCenter;
class SettingsManager;
class ProcessingTierSelector;
class ShortcutManager;
class UserDefaults;
class Vault;

/// The Transcribe page and the model download prompt in the running
/// application. Owns what a tier download needs, for the application's
/// lifetime: a download that ends after the page is gone still reaches the
/// mode store. Main thread only.
class TranscribePageWiring {
public:
    struct Dependencies {
        ModeManager& modes;
        ModelManager& models;
        UserDefaults& defaults;
        const AppFolders& folders;
        const Vault& vault;
        ShortcutManager& shortcuts;
        SettingsManager& settings;
        NotificationCenter& notifications;
        /// Hands the list a suggestion sent from elsewhere; null: none.
        ApplicationState* state = nullptr;
        /// The onboarding tips, filled in once they exist; null: none.
        std::shared_ptr<const VocabularyPageToasts> toasts;
        /// The enabled keyboard layouts; null: none.
        const KeyboardLayoutManager* keyboard = nullptr;
        /// The mode editor's activation and shortcut card (shown by the modes list's editor).
        const ModeActivationCard::Services* activation = nullptr;
    };

    explicit TranscribePageWiring(Dependencies dependencies);
    ~TranscribePageWiring();
    TranscribePageWiring(const TranscribePageWiring&) = delete;
    TranscribePageWiring& operator=(const TranscribePageWiring&) = delete;

    /// The settings window's "modes" (Transcribe) page.
    SettingsPageBuilder::Factory pageFactory();
    /// The download window's content for a model id.
    std::function<QWidget*(QWidget* window, const QString& modelID)> modelDownloadFactory();

private:
    Dependencies m_deps;
    std::unique_ptr<ModelManagerTierLookup> m_lookup;
    std::unique_ptr<ModelManagerTierDownloads> m_downloads;
    std::unique_ptr<ProcessingTierSelector> m_selector;
    std::unique_ptr<ModelManagerPickerSource> m_pickerSource;
    std::unique_ptr<SuggestedModeHistory> m_suggestionHistory;
    std::unique_ptr<ModelManagerSuggestedModeModels> m_suggestionModels;
    std::unique_ptr<ModeUpdateRegistry> m_registry;
};

} // namespace velm
