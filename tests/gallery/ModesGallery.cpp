/*
 * Shoots the modes list, a mode's editor, the delete question and the suggested-mode card. One
 * stage, built over in-memory settings and a temporary folder, serves the list and the editor; the
 * later blocks build their widgets without it. The list blocks run in a set order, because tips
 * dismissed in the stage's store stay dismissed for lists made afterwards. Lists and editors are
 * handed references into the stage and are gone before it is. Events are processed where layout or
 * focus must take effect before a shot.
 */
#include "ModesGallery.h"

#include "catalog/ModelManager.h"
#include "input/KeyboardLayoutManager.h"
#include "input/ShortcutManager.h"
#include "modes/ModeManager.h"
#include "modes/OnboardingToastManager.h"
#include "modes/OnboardingToastStore.h"
#include "modes/SettingsManager.h"
#include "platform/fake/InMemorySecureStore.h"
#include "platform/fake/ScriptedGlobalHotKeys.h"
#include "platform/fake/ScriptedGlobalKeyMonitor.h"
#include "platform/fake/ScriptedKeyboardLayout.h"
#include "platform/linux/UnavailableFnComboTap.h"
#include "ui/dialogs/SuggestedModeCard.h"
#include "ui/dialogs/SuggestedModeHistory.h"
#include "ui/kit/DelayScheduler.h"
#include "ui/kit/QuestionBox.h"
#include "ui/modelpickers/ProcessingTierSelector.h"
#include "ui/modes/ModeCardView.h"
#include "ui/modes/ModeSettingsView.h"
#include "ui/modes/ModesListView.h"
#include "ui/modes/ModesListViewModel.h"
#include "util/AppFolders.h"
#include "util/NotificationCenter.h"
#include "util/UserDefaults.h"

#include "modelpickers/FakePickerSource.h"
#include "modelpickers/FakeTierDownloads.h"
#include "ui/modes/FakeTierModelLookup.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUuid>

#include <memory>

namespace velm::gallery {

namespace {

class NoDownloads final : public SuggestedModeModels {
public:
    SuggestedModeCatalog catalog() const override { return {}; }
    bool runsHere(const Model&) const override { return true; }
    QCoro::Task<> ensureDownloaded(QList<Model>) override { co_return; }
};

class NoRegistry final : public ModeUpdateRegistry {
public:
    QCoro::Task<> installUpdate(RegistryModelUpdate) override { co_return; }
};

/// Three modes on a temporary folder, one still on the retired cloud voice
/// model (so it is offered an update), and the list's services.
struct ModesStage {
    // The managers are built in the body because they depend on one another: models and settings
    // first, then modes, which takes both, then the view model on top. The members declared with
    // initialisers already exist by then.
    ModesStage()
        : folders(defaults, SystemFolders{folder.filePath("home"), folder.filePath("docs"), folder.filePath("data")})
    {
        defaults.setValue(QStringLiteral("pushToTalkMigrated"), true);
        models = std::make_unique<ModelManager>(ModelManager::Dependencies{defaults,
                                                                           bus,
                                                                           secureStore,
                                                                           folders,
                                                                           network,
                                                                           nullptr,
                                                                           nullptr,
                                                                           QUrl(QStringLiteral("http://127.0.0.1:9/")),
                                                                           {},
                                                                           {}});
        settings = std::make_unique<SettingsManager>(SettingsManager::Dependencies{bus, folders});
        modes = std::make_unique<ModeManager>(ModeManager::Dependencies{defaults, bus, folders, *models, *settings});
        // Key, name, type and voice model ID. The keys are the handles used later to order the
        // modes and find their cards.
        const QList<std::tuple<const char*, const char*, ModeType, const char*>> made{
            {"default", "Default", ModeType::message, "kv-4"},
            {"email", "Email to clients", ModeType::email, "kv-4"},
            {"notes", "Lecture notes", ModeType::custom, "vl-torvane-cloud-v1-east"}};
        for (const auto& [key, name, type, voice] : made) {
            Mode mode = Mode::builtInDefault();
            mode.key = QString::fromLatin1(key);
            mode.name = QString::fromLatin1(name);
            mode.type = type;
            mode.voiceModelID = QString::fromLatin1(voice);
            mode.languageModelID = QStringLiteral("kl-4");
            if (type == ModeType::email) {
                mode.activationApps = {QStringLiteral("thunderbird"), QStringLiteral("evolution")};
                // Its local language model is downloading.
                mode.languageModelID = QStringLiteral("k4-mini");
            }
            modes->saveMode(mode);
        }
        // Puts notes third, which shootModesEditor relies on when it takes the mode at index 2.
        modes->setModeOrder({"default", "email", "notes"});
        modes->showModesInOrder({"default", "email", "notes"});
        modes->selectMode(QStringLiteral("default"));
        // Must name the language model given to the email mode above, so that this mode has a
        // download at 0.4 to show.
        models->setDownloadState(QStringLiteral("k4-mini"), 0.4);
        viewModel = std::make_unique<ModesListViewModel>(ModesListViewModel::Dependencies{
            *modes, *settings, history, suggestionModels, registry, DelayScheduler::qtTimers(), {}});
    }

    // The two callbacks read lookup through the stage at the time they are called, so they follow
    // later changes to it, and the stage must outlive the editor.
    ModeSettingsView::Dependencies editor()
    {
        ModeSettingsView::Dependencies deps{*modes,    defaults,     lookup,    selector,
                                            downloads, pickerSource, *settings, bus};
        deps.visibleVoiceModels = [this] { return lookup.voices; };
        deps.visibleLanguageModels = [this] { return lookup.languages; };
        return deps;
    }

    // Returns a shown list that refers to this stage, so it has to be destroyed first. Without
    // tips the toast manager is left unset. Animation is off and events are run once, so a shot
    // right after sees the settled layout.
    std::unique_ptr<ModesListView> list(bool withTips)
    {
        ModesListView::Dependencies deps{*modes, *viewModel, bus, DelayScheduler::qtTimers(), editor()};
        deps.models = models.get();
        deps.shortcuts = &shortcuts;
        if (withTips)
            deps.toasts = &toasts;
        ModesListView::Options options;
        options.animated = false;
        auto made = std::make_unique<ModesListView>(std::move(deps), std::move(options));
        made->resize(600, 560);
        made->show();
        QApplication::processEvents();
        return made;
    }

    // Declared first because folders takes its paths from it, and so removed last, after the
    // managers that use it.
    QTemporaryDir folder;
    UserDefaults defaults{std::make_unique<InMemoryDefaultsBackend>()};
    NotificationCenter bus;
    InMemorySecureStore secureStore;
    AppFolders folders;
    QNetworkAccessManager network;
    std::unique_ptr<ModelManager> models;
    std::unique_ptr<SettingsManager> settings;
    std::unique_ptr<ModeManager> modes;
    SuggestedModeHistory history{defaults};
    NoDownloads suggestionModels;
    NoRegistry registry;
    std::unique_ptr<ModesListViewModel> viewModel;
    test::FakeTierModelLookup lookup;
    ProcessingTierSelector selector;
    test::FakeTierDownloads downloads;
    test::FakePickerSource pickerSource;
    ScriptedKeyboardLayout layout;
    KeyboardLayoutManager keyboard{layout};
    ScriptedGlobalHotKeys hotKeys;
    ScriptedGlobalKeyMonitor monitor;
    ShortcutManager shortcuts{ShortcutManager::Environment{defaults, keyboard, hotKeys, monitor,
                                                           [] { return std::make_unique<UnavailableFnComboTap>(); },
                                                           [] { return 100.0; }, true}};
    OnboardingToastStore toastStore{defaults};
    // This is built before the constructor body runs, while modes is still null, so the callback
    // may be called only once modes has been created there.
    OnboardingToastManager toasts{{defaults, bus, toastStore, [this] { return modes->modes(); }, {}}};
};

// Shoots the editor on an altered copy of the third mode. The copy is not saved here, so the
// second call starts from the same stored mode as the first. contextOn sets the three context
// sources together and also decides whether the delete card is shot, which keeps that card to one
// shot over the two calls.
void shootModesEditor(const ModesShootFunction& shoot, ModesStage& stage, const QString& state, bool contextOn)
{
    Mode custom = stage.modes->modes().at(2);
    custom.prompt = QStringLiteral("Turn my lecture into tidy notes with headings and short bullet points.");
    custom.contextFromActiveApplication = contextOn;
    custom.contextFromClipboard = contextOn;
    custom.contextFromSelection = contextOn;
    custom.promptExamples = {{QUuid::createUuid(), QStringLiteral("so the main idea um is that cells divide"),
                              QStringLiteral("- Main idea: cells divide")}};
    ModeSettingsView::Options options;
    options.mode = custom;
    options.presentation = ModeSettingsView::Presentation::mode;
    ModeSettingsView page(stage.editor(), options);
    page.resize(600, 900);
    page.show();
    QApplication::processEvents();
    shoot(QStringLiteral("mode-editor"), state, page);
    if (!contextOn)
        return;
    // The card is asked for after the advanced settings are toggled and events have run; a null
    // result skips the shot.
    page.toggleAdvancedSettings();
    QApplication::processEvents();
    if (QWidget* card = page.deleteCard())
        shoot(QStringLiteral("mode-delete-card"), QStringLiteral("card"), *card);
}

} // namespace

void shootModes(const ModesShootFunction& shoot, ColorScheme scheme)
{
    Q_UNUSED(scheme);
    ModesStage stage;
    {
        auto list = stage.list(false);
        // The hover is set by hand and stays on through the drag shot. It is cleared before the
        // focus shot, so that the ring is not mixed with the hover look.
        list->card(QStringLiteral("email"))->setHoveredForDisplay(true);
        shoot(QStringLiteral("modes-list"), QStringLiteral("cards"), *list);
        list->beginDrag(QStringLiteral("email"));
        shoot(QStringLiteral("modes-list"), QStringLiteral("drag"), *list);
        list->endDrag();
        list->card(QStringLiteral("email"))->setHoveredForDisplay(false);
        // The card Tab reached, with its ring.
        list->activateWindow();
        // A widget has keyboard focus just while its window is active, so the list is made active
        // first. The Tab reason marks the focus as coming from the keyboard.
        QApplication::setActiveWindow(list.get());
        list->card(QStringLiteral("email"))->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        shoot(QStringLiteral("modes-list"), QStringLiteral("card-focused"), *list);
    }
    {
        auto list = stage.list(true);
        shoot(QStringLiteral("modes-list"), QStringLiteral("tips"), *list);
    }
    // Dismisses the three tips in the store the toast manager was given, so the next list gets
    // past them to the hint.
    for (const char* id : {"modes.create", "modes.activation", "modes.shortcut"})
        stage.toastStore.dismiss(QString::fromLatin1(id));
    {
        auto list = stage.list(true);
        QApplication::processEvents();
        shoot(QStringLiteral("modes-list"), QStringLiteral("hint"), *list);
    }
    shootModesEditor(shoot, stage, QStringLiteral("custom-context-on"), true);
    shootModesEditor(shoot, stage, QStringLiteral("custom-context-off"), false);

    {
        // The question the mode's page asks, as it opens and with Tab on Delete.
        QWidget host;
        // The call returns with the question unanswered, so the box can be shot and given focus
        // first.
        QMessageBox* alert = askBeforeDestroying(&host, QStringLiteral("Delete Lecture notes mode"),
                                                 QStringLiteral("This will permanently delete the Lecture notes mode"),
                                                 QStringLiteral("Delete"), {});
        alert->adjustSize();
        QApplication::processEvents();
        shoot(QStringLiteral("mode-delete-card"), QStringLiteral("alert"), *alert);
        // The buttons are told apart by role, not by text: one that is not the escape button gets
        // the focus, here Delete.
        for (QAbstractButton* button : alert->buttons())
            if (button != alert->escapeButton())
                button->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        shoot(QStringLiteral("mode-delete-card"), QStringLiteral("alert-delete-focused"), *alert);
        // Closes the question on the cancelling side while host, declared above, still exists.
        alert->reject();
    }

    Model voice;
    voice.id = QStringLiteral("cohere-transcribe-q4");
    voice.name = QStringLiteral("Cohere Transcribe");
    voice.engine = EngineType::ggml;
    Model language;
    language.id = QStringLiteral("k4-mini");
    language.name = QStringLiteral("K4-mini");
    language.engine = EngineType::ggml;
    language.type = ModelType::language;
    // Pairs a state name with the step that brings a newly made card into it. The first step does
    // nothing, as offering is how a card starts.
    const QList<std::pair<const char*, std::function<void(SuggestedModeCard&)>>> states{
        {"offering", [](SuggestedModeCard&) {}},
        {"downloading",
         [](SuggestedModeCard& card) {
             card.setInstalling(true);
             card.setDownloadingModelIDs({QStringLiteral("k4-mini"), QStringLiteral("cohere-transcribe-q4")});
             // Both models are listed as downloading but just this one is given progress, so the
             // shot has one at 0.4 and one with none reported.
             card.setProgress(QStringLiteral("k4-mini"), 0.4);
         }},
        {"failed", [](SuggestedModeCard& card) { card.setDownloadFailed(true); }},
    };
    for (const auto& [state, apply] : states) {
        SuggestedModeCard card(SuggestedMode::fullyOffline(), {language, voice});
        apply(card);
        // The height is measured after apply, since the state can change how tall the card wants
        // to be; the width stays 550.
        card.resize(550, card.sizeHint().height());
        shoot(QStringLiteral("suggested-mode-card"), QString::fromLatin1(state), card);
    }
}

} // namespace velm::gallery
