/*
 * Builds the Transcribe page and the content of the model download window from the application's
 * managers. The constructor makes the helpers once, and pageFactory() lends them by reference to
 * each page it creates, together with callbacks that ask the model manager and the vault anew at
 * each call. The page also gets a factory for its modes list, which creates a view model for each
 * list and ties it to that list's life. The page factory holds `this`, so this object must outlive
 * it and its pages.
 */
#include "app/TranscribePageWiring.h"

#include "app/CloudServices.h"
#include "app/VocabularyPageWiring.h"
#include "catalog/ModelManager.h"
#include "cloud/Vault.h"
#include "dictation/ApplicationState.h"
#include "input/KeyboardLayoutManager.h"
#include "input/ShortcutManager.h"
#include "modes/ModeLanguages.h"
#include "modes/ModeManager.h"
#include "modes/ProductAccountModels.h"
#include "modes/SettingsManager.h"
#include "ui/dialogs/SuggestedModeHistory.h"
#include "ui/kit/DelayScheduler.h"
#include "ui/kit/ShortcutHint.h"
#include "ui/modelpickers/ModelPickerSource.h"
#include "ui/modelpickers/ProcessingTierSelector.h"
#include "ui/modelpickers/TierModelDownloads.h"
#include "ui/modes/DictationView.h"
#include "ui/modes/ModelDownloadView.h"
#include "ui/modes/ModesListViewModel.h"
#include "ui/modes/TierModelLookup.h"
#include "util/AppFolders.h"

#include <QMessageBox>
#include <QPushButton>

#include <QLabel>

namespace velm {

namespace {

/// No offline model registry publishes releases in this build yet.
class NoModelRegistry final : public ModeUpdateRegistry {
public:
    QCoro::Task<> installUpdate(RegistryModelUpdate update) override
    {
        throw DomainError(QStringLiteral("ModeUpdateError"), 2,
                          QStringLiteral("No model registry offers %1 here.").arg(update.modelID));
        // Not reached, but its presence makes the function a coroutine: the error is kept in the
        // task and appears where the task is awaited, instead of leaving the call itself.
        co_return;
    }
};

/// The desktop's message box for a confirmation.
void presentWarning(QWidget* parent, const WarningConfig& config, const std::function<void()>& accept)
{
    QMessageBox box(QMessageBox::Question, config.title, config.message, QMessageBox::NoButton, parent);
    QPushButton* primary = box.addButton(config.primaryButtonText, QMessageBox::AcceptRole);
    box.addButton(config.secondaryButtonText.value_or(QObject::tr("Not now")), QMessageBox::RejectRole);
    // Blocks in a nested event loop until the box is answered, so `accept` runs before
    // presentWarning() returns.
    box.exec();
    // Compares the button itself: the second button, or closing the box with Escape, leaves
    // `accept` uncalled.
    if (box.clickedButton() == primary && accept)
        accept();
}

} // namespace

// m_deps is declared first and therefore filled first, which the helpers need, as they are built
// from its members.
TranscribePageWiring::TranscribePageWiring(Dependencies dependencies)
    : m_deps(dependencies),
      m_lookup(std::make_unique<ModelManagerTierLookup>(m_deps.models, m_deps.folders.applicationSupportFolder())),
      m_downloads(std::make_unique<ModelManagerTierDownloads>(m_deps.models)),
      m_selector(std::make_unique<ProcessingTierSelector>()),
      m_pickerSource(std::make_unique<ModelManagerPickerSource>(m_deps.models)),
      m_suggestionHistory(std::make_unique<SuggestedModeHistory>(m_deps.defaults)),
      m_suggestionModels(
          std::make_unique<ModelManagerSuggestedModeModels>(m_deps.models, m_deps.folders.applicationSupportFolder())),
      m_registry(std::make_unique<NoModelRegistry>())
{
}

// The helper types are complete here, while the header only forward-declares them.
TranscribePageWiring::~TranscribePageWiring() = default;

SettingsPageBuilder::Factory TranscribePageWiring::pageFactory()
{
    return [this](QWidget* parent) -> SettingsPage* {
        ModelManager& models = m_deps.models;
        const Vault& vault = m_deps.vault;
        ShortcutManager& shortcuts = m_deps.shortcuts;
        // Holds references to the managers and helpers, so the copies of `page` made further down
        // all share the same ones.
        ModeSettingsView::Dependencies page{m_deps.modes, m_deps.defaults, *m_lookup,       *m_selector,
                                            *m_downloads, *m_pickerSource, m_deps.settings, m_deps.notifications};
        page.policy = &vault;
        page.activation = m_deps.activation;
        page.tierAllowed = [&vault](ProcessingTier tier) { return processingTierAllowedByOrganization(tier, &vault); };
        page.preferredLanguages = [] { return ModeLanguages::systemPreferredLanguages(); };
        // An id the catalogue does not know is ignored.
        page.startDownload = [&models](const QString& id) {
            if (const auto model = models.model(id))
                models.startDownload(*model);
        };
        // The service's own models answer only with an account key: without
        // one they are not offered.
        page.accountKeyStored = [&vault] { return productAccountStored(vault); };
        // The key is looked up at each call, so storing or removing it changes the next answer
        // without rebuilding the page.
        page.visibleVoiceModels = [&models, &vault] {
            return ProductAccountModels::offered(models.visibleVoiceModels(), productAccountStored(vault));
        };
        page.visibleLanguageModels = [&models, &vault] {
            return ProductAccountModels::offered(models.visibleLanguageModels(), productAccountStored(vault));
        };
        // These two pass on the manager's lists without the account filter applied above.
        page.voiceModels = [&models] { return models.voiceModels(); };
        page.languageModels = [&models] { return models.languageModels(); };
        // Both catalogue signals lead to the same callback, and the connections end when `context`
        // is destroyed.
        page.watchCatalogue = [&models](QObject* context, std::function<void()> changed) {
            QObject::connect(&models, &ModelManager::voiceModelsChanged, context, changed);
            QObject::connect(&models, &ModelManager::languageModelsChanged, context, changed);
        };
        page.realtimeExcludesSpeakers = &ModeEditorSession::realtimeExcludesSpeakers;
        // With no cached policy, system audio is allowed; a cached one decides by its own flag.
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
        // Captures `page` by value because the local is gone by the time a list is made. The copy
        // is taken here, so a field set after this point would reach the DictationView but not the
        // modes list.
        DictationView::ModesListFactory makeList = [this, page](ModesListView::Options options,
                                                                QWidget* listParent) -> ModesListView* {
            ModesListViewModel::Dependencies rules{m_deps.modes,
                                                   m_deps.settings,
                                                   *m_suggestionHistory,
                                                   *m_suggestionModels,
                                                   *m_registry,
                                                   DelayScheduler::qtTimers(),
                                                   {}};
            // window() is asked when the warning appears, so the box belongs to the window the
            // list is in at that moment.
            rules.presentWarning = [listParent](const WarningConfig& config, std::function<void()> accept) {
                presentWarning(listParent->window(), config, accept);
            };
            // Without a keyboard manager the callback stays empty.
            if (const KeyboardLayoutManager* keyboard = m_deps.keyboard)
                rules.keyboardLanguages = [keyboard] { return keyboard->keyboardInputLanguages(); };
            // Created without a parent, because the list that will own it needs a reference to it
            // first.
            auto* viewModel = new ModesListViewModel(std::move(rules));
            ModesListView::Dependencies list{m_deps.modes, *viewModel, m_deps.notifications, DelayScheduler::qtTimers(),
                                             page};
            list.models = &m_deps.models;
            list.shortcuts = &m_deps.shortcuts;
            // `manager` is read when the list is made, not when the wiring is built, so tips
            // filled in between are picked up.
            if (m_deps.toasts)
                list.toasts = m_deps.toasts->manager;
            if (ApplicationState* state = m_deps.state)
                list.takePendingSuggestion = [state]() -> std::optional<QString> {
                    const QString id = state->pendingSuggestedModeID();
                    if (id.isEmpty())
                        return std::nullopt;
                    // Cleared before it is returned, so a suggestion is handed out once: with
                    // "notes" pending, the first call returns "notes" and the next returns
                    // nullopt.
                    state->setPendingSuggestedModeID(QString());
                    return id;
                };
            auto* made = new ModesListView(std::move(list), std::move(options), listParent);
            // As a child the view model is deleted only after the list's own destructor and
            // members are done, so the reference the list was given holds to the end.
            viewModel->setParent(made);
            return made;
        };
        return new DictationView(page, parent, std::move(makeList));
    };
}

std::function<QWidget*(QWidget*, const QString&)> TranscribePageWiring::modelDownloadFactory()
{
    // Captures the model manager and not `this`, so the returned function depends only on the
    // manager staying alive.
    return [&models = m_deps.models](QWidget* window, const QString& modelID) -> QWidget* {
        if (const auto model = models.model(modelID))
            return new ModelDownloadView(models, *model, window);
        // A mode synced from elsewhere may name a model this catalogue lacks.
        return new QLabel(QObject::tr("The model \"%1\" is not in the model library.").arg(modelID), window);
    };
}

} // namespace velm
