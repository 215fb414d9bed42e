#include "app/TranscribePageWiring.h"

#include "catalog/ModelManager.h"
#include "cloud/Vault.h"
#include "input/ShortcutManager.h"
#include "modes/ModeLanguages.h"
#include "modes/ModeManager.h"
#include "modes/SettingsManager.h"
#include "ui/kit/ShortcutHint.h"
#include "ui/modelpickers/ModelPickerSource.h"
#include "ui/modelpickers/ProcessingTierSelector.h"
#include "ui/modelpickers/TierModelDownloads.h"
#include "ui/modes/DictationView.h"
#include "ui/modes/ModelDownloadView.h"
#include "ui/modes/TierModelLookup.h"
#include "util/AppFolders.h"

#include <QLabel>

namespace velm {

TranscribePageWiring::TranscribePageWiring(Dependencies dependencies)
    : m_deps(dependencies),
      m_lookup(std::make_unique<ModelManagerTierLookup>(m_deps.models, m_deps.folders.applicationSupportFolder())),
      m_downloads(std::make_unique<ModelManagerTierDownloads>(m_deps.models)),
      m_selector(std::make_unique<ProcessingTierSelector>()),
      m_pickerSource(std::make_unique<ModelManagerPickerSource>(m_deps.models))
{
}

TranscribePageWiring::~TranscribePageWiring() = default;

SettingsPageBuilder::Factory TranscribePageWiring::pageFactory()
{
    return [this](QWidget* parent) -> SettingsPage* {
        ModelManager& models = m_deps.models;
        const Vault& vault = m_deps.vault;
        ShortcutManager& shortcuts = m_deps.shortcuts;
        ModeSettingsView::Dependencies page{m_deps.modes, m_deps.defaults, *m_lookup,       *m_selector,
                                            *m_downloads, *m_pickerSource, m_deps.settings, m_deps.notifications};
        page.policy = &vault;
        page.activation = m_deps.activation;
        page.tierAllowed = [&vault](ProcessingTier tier) { return processingTierAllowedByOrganization(tier, &vault); };
        page.preferredLanguages = [] { return ModeLanguages::systemPreferredLanguages(); };
        page.startDownload = [&models](const QString& id) {
            if (const auto model = models.model(id))
                models.startDownload(*model);
        };
        page.visibleVoiceModels = [&models] { return models.visibleVoiceModels(); };
        page.visibleLanguageModels = [&models] { return models.visibleLanguageModels(); };
        page.voiceModels = [&models] { return models.voiceModels(); };
        page.languageModels = [&models] { return models.languageModels(); };
        page.watchCatalogue = [&models](QObject* context, std::function<void()> changed) {
            QObject::connect(&models, &ModelManager::voiceModelsChanged, context, changed);
            QObject::connect(&models, &ModelManager::languageModelsChanged, context, changed);
        };
        page.realtimeExcludesSpeakers = &ModeEditorSession::realtimeExcludesSpeakers;
        page.systemAudioAllowed = [&vault] {
            const auto policy = vault.cachedOrganizationPolicy();
            return !policy || policy->recordSystemAudioEnabled;
        };
        // Zuruve taps other programs' audio one by one, which this desktop cannot.
        page.muffleAvailable = false;
        page.pushToTalkHint = [&shortcuts](QWidget* hintParent) -> QWidget* {
            return new ShortcutHint(VLKeyboardShortcutName::pushToTalk, QObject::tr("Hold to speak"), shortcuts,
                                    hintParent);
        };
        return new DictationView(std::move(page), parent);
    };
}

std::function<QWidget*(QWidget*, const QString&)> TranscribePageWiring::modelDownloadFactory()
{
    return [&models = m_deps.models](QWidget* window, const QString& modelID) -> QWidget* {
        if (const auto model = models.model(modelID))
            return new ModelDownloadView(models, *model, window);
        // A mode synced from elsewhere may name a model this catalogue lacks.
        return new QLabel(QObject::tr("The model \"%1\" is not in the model library.").arg(modelID), window);
    };
}

} // namespace velm
