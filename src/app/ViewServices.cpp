/*
 * Builds the objects behind the application's windows from the service groups and joins them with
 * callbacks and signals. Bundles are filled step by step and then moved away: `pages` into the
 * settings views, `views` and `around` into ApplicationWindows. Calls from the windows to the
 * presenter and the recorder pill go through lambdas in `around`, while the presenter's requests
 * come back as signals, connected once the windows exist. The order of the steps follows who needs
 * whom, since later objects are built from earlier ones.
 */
#include "app/ViewServices.h"

#include "agent/AgentCLIInstaller.h"
#include "agent/AgentMCPManager.h"
#include "agent/AgentPluginCatalog.h"
#include "agent/AgentPromptDelivery.h"
#include "app/AgentChatSurfaceWiring.h"
#include "app/AgentComposerWiring.h"
#include "app/AudioServices.h"
#include "app/ClosedLidWarning.h"
#include "app/CloudServices.h"
#include "app/ConfigurationPageWiring.h"
#include "app/CoreServices.h"
#include "app/DebugWindowWiring.h"
#include "app/HistoryPageWiring.h"
#include "app/HistoryServices.h"
#include "app/InputServices.h"
#include "app/ModeActivationWiring.h"
#include "app/ModeServices.h"
#include "app/ModelLibraryPageWiring.h"
#include "app/OnboardingWiring.h"
#include "app/SessionEventPosting.h"
#include "app/ShellServices.h"
#include "app/SoundAdvancedPagesWiring.h"
#include "app/TranscribePageWiring.h"
#include "app/VocabularyPageWiring.h"
#include "dictation/InputPasteKeys.h"
#include "dictation/ResultPaster.h"
#include "platform/FrontmostApplication.h"
#include "platform/KeyOutput.h"
#include "ui/kit/FreedMemoryAtWindowClose.h"
#include "ui/pill/DynamicRecorder.h"

#include "ui/settings/general/GrokBotChooser.h"
#include <QCoreApplication>

namespace velm {

// The service groups must be filled on entry: pointers such as core.state, modes.modes and
// input.shortcuts are dereferenced at once, without a check. Callbacks made here keep references
// to the shortcuts, the paster and the source of the frontmost application, so these must stay
// alive for as long as the callbacks can run.
ViewServices::ViewServices(CoreServices& core, ModeServices& modes, InputServices& input, AudioServices& audio,
                           HistoryServices& history, ShellServices& shell, CloudServices& cloud)
{
    freedAtWindowClose = std::make_unique<FreedMemoryAtWindowClose>();
    ShortcutManager& shortcuts = *input.shortcuts;
    recordingPresenter = std::make_unique<RecordingWindowPresenter>(*core.state, *modes.modes, shortcuts, core.bus);
    RecordingWindowPresenter& presenter = *recordingPresenter;

    // The windows' views, the recorder pill, the meeting window and the agent
    // companion come with their own areas: until then the windows show
    // placeholders and those parts stay empty.
    ApplicationWindows::Dependencies around;
    around.recording.setModeChangeShown = [&presenter](bool shown) { presenter.setModeChangeShown(shown); };
    if (input.desktopSession.opensWindowsCentred)
        around.recording.firstPlace = WindowPlacement::FirstPlace::bottomCentre;
    around.recording.setShortcutsActive = [&shortcuts](const QStringList& names, bool active) {
        QList<VLKeyboardShortcutName> named;
        for (const QString& name : names)
            named << VLKeyboardShortcutName{name};
        shortcuts.setShortcutsActive(named, active);
    };
    around.endOnboardingShortcutRehearsal = [&shortcuts] { shortcuts.endOnboardingRehearsal(); };
    around.recordingViewEnabled = [&presenter] { return presenter.recordingViewEnabled(); };
    around.activeWindow = [&active = input.activeWindow] { return active.activeWindow(); };
    // Asked anew on each call, so the answer is the paster's present state and not the one at
    // start-up.
    around.pasteInFlight = [&paster = *input.paster] { return !paster.isIdle(); };
    // Collects pages until it is moved into SettingsWindowViews below; a page added after that
    // would not reach the settings window.
    SettingsPageBuilder pages;
    // Whether an update feed is configured is asked once, here, while the factory is made, and not
    // when the page opens.
    pages.add(SettingsViewTab::configuration,
              configurationPageFactory({*core.state, core.defaults, core.bus, *shell.appearance, shortcuts,
                                        *modes.modes, history.retention.get(), *cloud.vault, *shell.updateCheck,
                                        *shell.automaticUpdateChecks, shell.updater->isFeedConfigured()}));
    // Only `page` is moved out of this bundle. The other parts are copied, and `row` is still
    // needed when the home page's parts are put together.
    HistoryViewFactories historyViews =
        historyViewFactories({*core.state, core.bus, *history.history, *input.clipboard, modes.modes.get(),
                              NetworkAccess(core.network), cloud.api->makeURL(QString()), nullptr, modes.models.get()});
    useRecoveringMeetings = historyViews.useRecoveringMeetings;
    recordingDetails = historyViews.recordingDetails;
    pages.add(SettingsViewTab::history, std::move(historyViews.page));
    // Must come before the transcribe wiring, which takes the address of its card services.
    modeActivation = std::make_unique<ModeActivationWiring>(ModeActivationWiring::Dependencies{
        *modes.modes, shortcuts, core.defaults, core.folders, *history.database, *cloud.api, core.http});
    // Shared by the transcribe wiring, the vocabulary page and the debug window, so that none of
    // them has to outlive the others.
    vocabularyToasts = std::make_shared<VocabularyPageToasts>();
    transcribe = std::make_unique<TranscribePageWiring>(TranscribePageWiring::Dependencies{
        *modes.modes, *modes.models, core.defaults, core.folders, *cloud.vault, shortcuts, *modes.settings, core.bus,
        core.state.get(), vocabularyToasts, input.keyboard.get(), &modeActivation->cardServices()});
    pages.add(SettingsViewTab::modes, transcribe->pageFactory());
    pages.add(SettingsViewTab::vocabulary,
              vocabularyPageFactory({*modes.settings, core.bus, &audio.sounds->audioEngine(), vocabularyToasts}));
    pages.add(SettingsViewTab::modelLibrary,
              modelLibraryPageFactory({*modes.models, *modes.settings, *modes.modes, core.bus, core.defaults,
                                       core.folders.applicationSupportFolder(), core.network, cloud.vault.get()}));
    agentPlugins = std::make_unique<AgentPluginCatalog>();
    companionInstaller = std::make_unique<AgentCLIInstaller>();
    agentConnections = std::make_unique<AgentMCPManager>(core.defaults, *companionInstaller);
    // A hand-off's prompt goes through the dictation paste, the one owner of
    // the clipboard's restore, and Return through the same key output.
    AgentPromptDelivery::Ports delivery;
    delivery.frontmostBundleIdentifier = [&frontmost = input.frontmost] {
        const auto application = frontmost.frontmostApplication();
        return application ? application->bundleIdentifier : QString();
    };
    delivery.paste = [paster = input.paster.get()](const QString& text, std::function<void()> delivered) {
        // `delivered` runs whatever the outcome: it tells that the paster is done, not that the
        // text arrived. It may be empty, hence the test.
        paster->pasteResult(text, [delivered = std::move(delivered)](PasteOutcome) {
            if (delivered)
                delivered();
        });
    };
    delivery.pressReturn = [&keys = input.keyOutput] { return keys.postKeystroke(/* Return */ 36, 0); };
    agentPromptDelivery = std::make_unique<AgentPromptDelivery>(std::move(delivery));
    agentConnections->setPromptDelivery(agentPromptDelivery.get());
    soundAdvanced = std::make_unique<SoundAdvancedPagesWiring>(SoundAdvancedPagesWiring::Dependencies{
        core.defaults, *core.state, core.folders, *audio.sounds, *modes.models, audio.muffle.get(),
        cloud.filesync.get(), cloud.account.get(), agentPlugins.get(), &core.bus});
    pages.add(SettingsViewTab::audio, soundAdvanced->soundPage());
    pages.add(SettingsViewTab::advConfiguration, soundAdvanced->advancedPage());
    statistics = std::make_unique<UsageStatisticsWiring>(UsageStatisticsWiring::Dependencies{
        core.defaults, core.bus, *history.database, input.pasteboard, &input.frontmost,
        [keys = input.pasteKeys.get()] { return keys && keys->postPasteKeystroke(); }});
    // The panel factory captures the statistics wiring itself, so `statistics` must be built
    // before this and must not be replaced while the settings window can still ask for a panel.
    settings =
        std::make_unique<SettingsWindowViews>(*core.state, core.defaults, core.bus, *history.history, std::move(pages),
                                              HomeView::Parts{{}, statistics->panelFactory(), historyViews.row});
    recordingContent =
        std::make_unique<RecordingWindowContent>(*core.state, shortcuts, *modes.modes, *audio.waveForm, core.bus);
    if (audio.devices)
        recordingContent->useAudioDevices(*audio.devices, *audio.deviceChoices);
    recordingContent->useFrontmostApplication(input.frontmost);
    recorderPill = std::make_unique<RecorderPillWiring>(
        RecorderPillWiring::Dependencies{*core.state, core.defaults, core.bus, *audio.waveForm, shortcuts, *modes.modes,
                                         &input.keyMonitor, &input.frontmost});
    // Set only now because the lambdas bind to the pill object, not to the pointer that holds it:
    // putting another pill into recorderPill later would leave them with a dead one.
    around.recording.showRecorderPill = [&pill = *recorderPill] { pill.show(); };
    around.recording.hideRecorderPill = [&pill = *recorderPill] { pill.hide(); };
    agents = AgentCompanionWiring::build(
        input.frontmost, core.bus, {*core.state, shortcuts, *audio.sounds, core.bus, {}}, input.focusedElements.get());
    around.recording.agentSessions = agents.get();
    agentComposer = std::make_unique<AgentComposerWiring>(
        AgentComposerWiring::Dependencies{*recordingContent, agents->manager(), agents->host(), *core.state,
                                          *modes.modes, shortcuts, core.bus, input.pasteboard});
    agentChatSurface = std::make_unique<AgentChatSurfaceWiring>(agents->manager(), *core.state, core.bus);
    around.recording.makeChatSurface = [&surface = *agentChatSurface] { return surface.makeChatSurface(); };
    // A request never covers the recorder pill: it stays in reach beside it.
    // Only what the pill draws counts; the rest of its window is see-through.
    agentChatSurface->keepClearOf([&pill = *recorderPill] { return pill.recorder().drawnFrame(); });
    ApplicationWindows::Views views;
    // The bot chooser covers the whole settings window, over the statistics' overlays.
    views.settings = [factory = statistics->withOverlays(settings->factory()),
                      connections = agentConnections.get()](QWidget* window, std::function<void()> close) -> QWidget* {
        // The statistics factory runs first, so its overlays are in place before the chooser is
        // made; Qt stacks a newer sibling above older ones.
        QWidget* root = factory(window, std::move(close));
        if (root && !root->property("velmGrokBotChooser").toBool()) {
            // The mark sits on the root widget itself: if the factory returns the same root again,
            // no second chooser is laid over it, while a new root gets its own. withOverlays keeps
            // a separate mark for its two overlays, so neither check hides the other.
            root->setProperty("velmGrokBotChooser", true);
            new GrokBotChooserOverlay(*connections, root);
        }
        return root;
    };
    views.recording = recordingContent.get();
    views.modelDownload = transcribe->modelDownloadFactory();
    onboarding = std::make_unique<OnboardingWiring>(core, modes, input, audio, cloud);
    views.onboarding = onboarding->factory();
    // build() may return null; views.debug then stays unset.
    debugWindow = DebugWindowWiring::build({core, modes, input, cloud, agents->manager(), vocabularyToasts});
    if (debugWindow)
        views.debug = debugWindow->factory();
    // Both bundles are given away here, so each view and callback has to be set before this step.
    windows =
        std::make_unique<ApplicationWindows>(*core.state, core.defaults, core.bus, std::move(views), std::move(around));
    ApplicationWindows& shown = *windows;
    // The debug window and the windows need each other: its factory has to be in `views` before
    // they are built, and it can be given the windows only afterwards.
    if (debugWindow)
        debugWindow->useWindows(shown, recorderPill.get());
    // The windows object is the connection's context: when it is destroyed, Qt drops the
    // connection, so the lambda cannot run with a dead reference.
    QObject::connect(&presenter, &RecordingWindowPresenter::recordingViewRequested, &shown,
                     [&shown] { shown.presentRecordingView(); });
    QObject::connect(&presenter, &RecordingWindowPresenter::recordingWindowCloseRequested, &shown,
                     [&shown] { shown.closeRecordingWindow(); });
    QObject::connect(&presenter, &RecordingWindowPresenter::recorderPillRequested, recorderPill.get(),
                     [&pill = *recorderPill] { pill.show(); });

    DictationFailureNotifier::Dependencies failureDependencies;
    failureDependencies.openSettings = [&shown] { shown.showSettingsWindow(); };
    failureDependencies.showInRecordingWindow = [&shown, &shortcuts](const QString& reason) {
        // The recording is over: its shortcuts go now; the window stays with the reason.
        shortcuts.setShortcutsActive({VLKeyboardShortcutName::cancelRecording, VLKeyboardShortcutName::actionSubmit},
                                     false);
        shown.recording().showFailure(reason);
    };
    failureNotifier = std::make_unique<DictationFailureNotifier>(desktopNotifications, std::move(failureDependencies));
    // The text is looked up when the notice is shown, so it follows the translation installed at
    // that moment. The context name is part of the lookup key: changing it here alone would lose
    // the translations.
    input.pasteKeys->setPermissionWaitNotice([&shown] {
        shown.recording().showNotice(QCoreApplication::translate(
            "PasteFailureNotice", "Your desktop asks whether Velmorandine may use the keyboard. Answer it, and your "
                                  "text is pasted: Velmorandine waits for two minutes."));
    });

    // The onboarding state is passed as a question, not as a value, so each check sees whether
    // onboarding is presented at that time.
    warnings = WarningWiring::build(audio.sounds->audioEngine(), audio.soundPlayers, input.accessibilityStatus,
                                    makeSessionEventPosting(input.desktopSession, input.sessionInput),
                                    [&state = *core.state] { return state.isOnboardingPresented; });
    warnings->useActivationGuard(shown.activationGuard());
    // Agent notices and chat surface warnings go to the same warning window, which exists only
    // from here on; that is why this is not done where the agents are built.
    agents->showNoticesIn(warnings->warningWindow());
    agentChatSurface->source().showWarningsIn(warnings->warningWindow());
    askAboutClosedLidIn(*audio.devices, warnings->warningWindow());
}

// Defaulted here, where the headers of the held types are included, since unique_ptr needs the
// complete type to delete its object.
ViewServices::~ViewServices() = default;

} // namespace velm
