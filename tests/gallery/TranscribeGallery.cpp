#include "TranscribeGallery.h"

#include "catalog/ModelManager.h"
#include "modes/ModeManager.h"
#include "modes/SettingsManager.h"
#include "platform/fake/InMemorySecureStore.h"
#include "ui/kit/HoverTooltipCard.h"
#include "ui/kit/VelmoSegmentedPicker.h"
#include "ui/modelpickers/ProcessingSwitch.h"
#include "ui/modelpickers/ProcessingTierSelector.h"
#include "ui/modes/DictationSettingsSectionView.h"
#include "ui/modes/ModeModelsCard.h"
#include "ui/modes/ModeOptionCards.h"
#include "ui/modelpickers/VelmoPresetPicker.h"
#include "ui/modes/ModeSettingsView.h"
#include "ui/modes/ModelDownloadView.h"
#include "ui/modes/PlaybackSuppressionPicker.h"
#include "ui/modes/ToneRow.h"
#include "ui/pickers/PickerDragState.h"
#include "ui/pickers/VelmoPicker.h"
#include "ui/pickers/VelmoPickerPanel.h"
#include "ui/settings/ConfigurationToggle.h"
#include "ui/settings/SettingsCard.h"
#include "ui/text/ResizingTextView.h"
#include "util/AppFolders.h"
#include "util/NotificationCenter.h"
#include "util/UserDefaults.h"

#include "modelpickers/FakePickerSource.h"
#include "modelpickers/FakeTierDownloads.h"
#include "ui/modes/FakeTierModelLookup.h"

#include <QApplication>
#include <QTest>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <memory>

namespace velm::gallery {

namespace {

/// A mode store and catalogue on a temporary folder, with a scripted
/// catalogue for the tier rules and scripted tier downloads.
struct TranscribeStage {
    // The folders are built from the temporary folder and the defaults, so both members must stay
    // declared above it; members are initialised in the order of declaration, not in the order
    // written here.
    TranscribeStage()
        : folders(defaults, SystemFolders{folder.filePath("home"), folder.filePath("docs"), folder.filePath("data")})
    {
        // The managers are built in the body because each needs members that exist by then. The
        // mode manager takes the other two by dereferencing their pointers, so it must come last.
        // The catalogue URL is a loopback one, which keeps requests made against it on this
        // machine.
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
        mode = Mode::builtInDefault();
        mode.key = QStringLiteral("default");
        mode.name = QStringLiteral("Default");
        mode.type = ModeType::message;
        mode.voiceModelID = QStringLiteral("kv-4");
        mode.languageModelID = QStringLiteral("kl-4");
        mode.tone = Tone::balanced;
        // Saved as well as kept in the member, so the store and the pages start from the same
        // mode. Blocks then change copies, which leaves this stored one as it is.
        modes->saveMode(mode);
        defaults.setValue(QStringLiteral("dictationLanguageSeeded"), true);
    }

    ModeSettingsView::Dependencies dependencies()
    {
        ModeSettingsView::Dependencies deps{*modes, defaults, lookup, selector, downloads, pickerSource, *settings, bus};
        // The callbacks capture the stage and read its fields at each call, so a block can change
        // the lookup or the audio permission even after a page exists. The stage must therefore
        // neither move nor die before the page.
        deps.visibleVoiceModels = [this] { return lookup.voices; };
        deps.visibleLanguageModels = [this] { return lookup.languages; };
        deps.systemAudioAllowed = [this] { return systemAudioAllowed; };
        deps.realtimeExcludesSpeakers = [](const QString& id) { return id == QLatin1String("kv-4"); };
        return deps;
    }

    std::unique_ptr<ModeSettingsView>
    page(const Mode& shown, ModeSettingsView::Presentation presentation = ModeSettingsView::Presentation::dictation,
         bool isNewMode = false)
    {
        ModeSettingsView::Options options;
        options.mode = shown;
        options.presentation = presentation;
        options.isNewMode = isNewMode;
        auto made = std::make_unique<ModeSettingsView>(dependencies(), options);
        made->resize(600, 640);
        made->show();
        // Showing the page and letting the queued events run settles the layout before the caller
        // takes a picture.
        QApplication::processEvents();
        return made;
    }

    QTemporaryDir folder;
    UserDefaults defaults{std::make_unique<InMemoryDefaultsBackend>()};
    NotificationCenter bus;
    InMemorySecureStore secureStore;
    AppFolders folders;
    QNetworkAccessManager network;
    // Members are destroyed from the bottom up, so the mode manager goes before the settings and
    // model managers it was given, and those go before the defaults, bus and folders.
    std::unique_ptr<ModelManager> models;
    std::unique_ptr<SettingsManager> settings;
    std::unique_ptr<ModeManager> modes;
    test::FakeTierModelLookup lookup;
    ProcessingTierSelector selector;
    test::FakeTierDownloads downloads;
    test::FakePickerSource pickerSource;
    bool systemAudioAllowed = true;
    Mode mode;
};

/// A picker's list as its panel paints it.
void shootList(const TranscribeShootFunction& shoot, const QString& component, const QString& state,
               VelmoPicker& picker, qreal width, std::optional<qreal> height, bool searchable)
{
    // The panel is given this drag state, so it is declared first and outlives the view. Rows and
    // selection come from the picker itself, so the list shows what that picker holds at this
    // moment.
    PickerDragState drag;
    VelmoPickerPanel::Setup setup;
    setup.rows = picker.rows();
    setup.selection = picker.selection();
    setup.searchable = searchable;
    setup.panelWidth = width;
    setup.panelHeight = height;
    VelmoPickerPanel view(setup, drag, nullptr, nullptr);
    view.resize(view.sizeHint());
    shoot(component, state, view);
}

/// A widget on a card, as the page shows it.
template <typename Build>
void shootOnCard(const TranscribeShootFunction& shoot, const QString& component, const QString& state, int width,
                 Build build)
{
    QWidget stage;
    auto* column = new QVBoxLayout(&stage);
    auto* card = new SettingsCard(16, std::nullopt, &stage);
    // The built widget gets the card as parent and is destroyed with the stage when this function
    // returns. What the build function captures by reference only has to live as long as this
    // call.
    card->rows()->addWidget(build(card));
    column->addWidget(card);
    stage.resize(width, stage.sizeHint().height());
    stage.show();
    QApplication::processEvents();
    // The size hint can change once the widgets are shown and laid out at the real width, for
    // example when text wraps, so the height is taken a second time before the picture.
    stage.resize(width, stage.sizeHint().height());
    shoot(component, state, stage);
}

} // namespace

void shootTranscribe(const TranscribeShootFunction& shoot, ColorScheme)
{
    {
        TranscribeStage stage;
        auto cloud = stage.page(stage.mode);
        shoot(QStringLiteral("transcribe-page"), QStringLiteral("cloud"), *cloud);
        // The same page is used on: the advanced section opens in place, and the two lists below
        // are read from this page's own pickers.
        cloud->toggleAdvancedSettings();
        QApplication::processEvents();
        shoot(QStringLiteral("transcribe-page"), QStringLiteral("advanced-open"), *cloud);
        shootList(shoot, QStringLiteral("transcribe-language-list"), QStringLiteral("open"),
                  *cloud->dictationSection()->languagePicker(), 200, 270, true);
        shootList(shoot, QStringLiteral("playback-list"), QStringLiteral("zuruve-disabled"),
                  cloud->optionCards()->playbackPicker()->picker(), 220, std::nullopt, false);
    }
    {
        // Where Zuruve can tap, the router watch's findings decide: a router
        // it cannot be set up for blocks it; one it can is a note.
        const auto playbackWithRouter = [&](const QString& state, TapMixerStatus status,
                                            std::vector<UnverifiedAudioApp> untested) {
            PlaybackSuppressionPicker::Options options;
            options.id = QStringLiteral("VelmoPickerPanel-gallery-playback");
            options.muffleAvailable = true;
            // Status and app list are copied into the callback, so it gives the same findings
            // however often the picker asks.
            options.tapMixers = [=] { return PlaybackSuppressionPicker::TapMixerFindings{status, untested}; };
            PlaybackSuppressionPicker picker(options, std::nullopt);
            shootList(shoot, QStringLiteral("playback-list"), state, picker.picker(), 220, std::nullopt, false);
            const QVariant muffle = playbackSuppressionRaw(PlaybackSuppression::muffle);
            // The tooltip is read from the same rows as the list above, so the two pictures of a
            // state belong together.
            const std::optional<PickerRowTooltip> tip = picker.picker().rows().rowTooltip(muffle);
            HoverTooltipCard card(tip->title, tip->subtitle, 2, picker.picker().rows().rowTooltipNote(muffle));
            card.resize(card.sizeHint());
            shoot(QStringLiteral("playback-zuruve-tooltip"), state, card);
        };
        playbackWithRouter(QStringLiteral("conflict-blocked"), TapMixerStatus::conflict(TapMixer::soundControl), {});
        playbackWithRouter(QStringLiteral("conflict-setup"), TapMixerStatus::conflict(TapMixer::fineTune), {});
        // The status is left at its default here, so only the two untested apps set this state
        // apart from a picker without findings.
        playbackWithRouter(QStringLiteral("untested-apps"), {},
                           {UnverifiedAudioApp::audioHijack, UnverifiedAudioApp::loopback});
    }
    {
        TranscribeStage stage;
        Mode offline = stage.mode;
        // Both the voice and the language model are exchanged on the copy; the rest of the mode
        // stays as in the cloud picture.
        offline.voiceModelID = QStringLiteral("cohere-transcribe-q4");
        offline.languageModelID = QStringLiteral("k4-mini");
        auto page = stage.page(offline);
        shoot(QStringLiteral("transcribe-page"), QStringLiteral("offline"), *page);
    }
    {
        TranscribeStage stage;
        auto page = stage.page(stage.mode);
        // Sending the switch's own signal takes the page through its normal reaction to a picked
        // tier, with no mouse event needed.
        emit page->dictationSection()->processingSwitch()->tierPicked(ProcessingTier::offline);
        // The change signal carries no values, so the progress must be in place before it is sent.
        stage.downloads.state = {{"cohere-transcribe-q4", 0.4}, {"k4-mini", 0.2}};
        emit stage.downloads.downloadStateChanged();
        QApplication::processEvents();
        shoot(QStringLiteral("transcribe-page"), QStringLiteral("downloading"), *page);
        // Ends the downloads with a message on the page that was just shown downloading, so the
        // failure picture follows from a started download.
        stage.downloads.end(QStringLiteral("The connection was lost."));
        shoot(QStringLiteral("transcribe-page"), QStringLiteral("download-failed"), *page);
    }
    {
        TranscribeStage stage;
        // Set before the page is built, so the page finds the offline voice model without an
        // engine from the start.
        stage.lookup.engineless = {"cohere-transcribe-q4"};
        auto page = stage.page(stage.mode);
        shoot(QStringLiteral("transcribe-page"), QStringLiteral("offline-not-available"), *page);
    }
    {
        // The editor as a page of the modes list: preset and tone, then the
        // advanced section; and a mode being created.
        TranscribeStage stage;
        auto editor = stage.page(stage.mode, ModeSettingsView::Presentation::mode);
        shoot(QStringLiteral("mode-editor"), QStringLiteral("message"), *editor);
        editor->toggleAdvancedSettings();
        QApplication::processEvents();
        shoot(QStringLiteral("mode-editor"), QStringLiteral("advanced-open"), *editor);
        Mode fresh = Mode::builtInDefault();
        fresh.key = QStringLiteral("fresh");
        // The new mode has a key of its own and is not saved here; the last argument is what tells
        // the page that it is being created.
        auto creating = stage.page(fresh, ModeSettingsView::Presentation::mode, true);
        shoot(QStringLiteral("mode-editor"), QStringLiteral("new-mode"), *creating);
        // The preset picker reached by Tab, with its ring.
        creating->activateWindow();
        // Keyboard focus needs an active window. The wait is limited to a second and its result is
        // dropped, so the run goes on even if the window system does not activate it.
        QApplication::setActiveWindow(creating.get());
        (void)QTest::qWaitForWindowActive(creating.get(), 1000);
        // The reason matters: a plain setFocus would count as neither Tab nor mouse, and the ring
        // belongs to focus that came by keyboard.
        creating->presetPicker()->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        shoot(QStringLiteral("mode-editor"), QStringLiteral("new-mode-preset-focused"), *creating);
    }
    {
        TranscribeStage stage;
        // The bound is a fixed 5, so a further tone would get no picture until it is raised. The
        // picture is named after the tone's raw value, not its index.
        for (int index = 0; index < 5; ++index) {
            Mode toned = stage.mode;
            toned.tone = Tones::allCases().value(index);
            // Each tone gets its own session, declared outside the build function because the row
            // keeps working with it until the picture is taken.
            ModeEditorSession editor({*stage.modes, stage.lookup, {}}, toned, true,
                                     ModeEditorSession::Presentation::dictation);
            shootOnCard(shoot, QStringLiteral("tone-row"), Tones::rawValue(*toned.tone), 520, [&](QWidget* card) {
                auto* row = new ToneRow(editor, card);
                row->tapEndLabel(index);
                return row;
            });
        }
    }
    {
        TranscribeStage stage;
        Mode streaming = stage.mode;
        streaming.realtimeOutput = true;
        const auto modelsCard = [&](const Mode& shown, const QString& state) {
            ModeEditorSession editor({*stage.modes, stage.lookup, {}}, shown, true,
                                     ModeEditorSession::Presentation::mode);
            shootOnCard(shoot, QStringLiteral("mode-models-card"), state, 520, [&](QWidget* card) {
                // The card is built without the page, so it gets its lists and its speaker rule
                // here. The captures by reference hold because the card is gone before shootOnCard
                // returns.
                return new ModeModelsCard({editor, stage.lookup, stage.pickerSource, *stage.settings, stage.bus,
                                           [&] { return stage.lookup.voices; }, [&] { return stage.lookup.languages; },
                                           [&] { return stage.lookup.voices; }, [&] { return stage.lookup.languages; },
                                           [](const QString& id) { return id == QLatin1String("kv-4"); }},
                                          card);
            });
        };
        modelsCard(streaming, QStringLiteral("realtime-shown"));
        // Starts from the stage's mode and not from the streaming copy; only the voice model
        // differs from the default.
        Mode local = stage.mode;
        local.voiceModelID = QStringLiteral("cohere-transcribe-q4");
        modelsCard(local, QStringLiteral("realtime-hidden"));
        Mode blocked = streaming;
        // The streaming copy still uses kv-4, the one id for which the speaker rule answers true.
        // Asking for speakers as well as realtime output therefore brings up the conflict this
        // picture is about.
        blocked.diarize = true;
        modelsCard(blocked, QStringLiteral("blocked-caption"));
    }
    {
        TranscribeStage stage;
        stage.systemAudioAllowed = false;
        Mode scripted = stage.mode;
        scripted.scriptEnabled = true;
        scripted.autoPaste = false;
        ModeEditorSession editor({*stage.modes, stage.lookup, {}}, scripted, true,
                                 ModeEditorSession::Presentation::dictation);
        ModeOptionCards::Dependencies options{editor};
        // The cards are made straight from an editor session and not through the stage's
        // dependencies(), so they need their own answer about system audio.
        options.systemAudioAllowed = [] { return false; };
        auto cards = std::make_unique<ModeOptionCards>(options);
        cards->resize(540, cards->sizeHint().height());
        cards->show();
        QApplication::processEvents();
        // Measured again after the first layout, for the same reason as in shootOnCard.
        cards->resize(540, cards->sizeHint().height());
        shoot(QStringLiteral("mode-option-cards"), QStringLiteral("organization-script-autopaste-off"), *cards);
    }
    {
        TranscribeStage stage;
        Model model = test::FakeTierModelLookup::model("cohere-transcribe-q4", EngineType::ggml, "Cohere Transcribe");
        model.size = QStringLiteral("474 MB");
        // No value stands for a download that has not begun, which is distinct from a progress of
        // 0; 0.45 is part of the way and 1.0 the end.
        const QList<std::pair<QString, std::optional<double>>> states{{QStringLiteral("not-started"), std::nullopt},
                                                                      {QStringLiteral("downloading"), 0.45},
                                                                      {QStringLiteral("complete"), 1.0}};
        for (const auto& [state, progress] : states) {
            // The state is set in the real manager before the prompt is built, and each turn
            // overwrites the one before for the same model id. A new prompt per state keeps its
            // size hint free of the previous state.
            stage.models->setDownloadState(model.id, progress);
            ModelDownloadView prompt(*stage.models, model);
            prompt.resize(prompt.sizeHint());
            shoot(QStringLiteral("model-download-prompt"), state, prompt);
        }
    }
}

} // namespace velm::gallery
