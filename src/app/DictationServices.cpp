/*
 * Builds the objects of a dictation and wires them together, from the recorder to the text in the
 * target field. Audio goes through the engine and its run to a speech engine picked by the voice
 * model stage. The engine's signals then carry the text to the insertion and to the language model
 * stage, which ends in the completion. Several objects need each other, so some are given
 * callbacks that look up the engine later, and others are attached after construction. The order
 * of the statements in the constructor therefore matters.
 */
#include "app/DictationServices.h"

#include "app/AccessibilityScreenContext.h"
#include "app/AccountUserInfo.h"
#include "app/ApplicationWindows.h"
#include "app/AudioServices.h"
#include "app/CloudServices.h"
#include "app/CoreServices.h"
#include "app/DictationAdapters.h"
#include "app/HistoryServices.h"
#include "app/InputServices.h"
#include "app/LanguageModelServices.h"
#include "app/ModeServices.h"
#include "app/PasteFailureNotice.h"
#include "app/RecordingWindowController.h"
#include "app/ServiceCompletionEnvironment.h"
#include "app/ViewServices.h"
#include "app/VocabularyCaptureWiring.h"
#include "dictation/CloudDictationStreams.h"
#include "dictation/DetectorVoiceActivityFactory.h"
#include "dictation/DictationCompletion.h"
#include "dictation/DictationEngine.h"
#include "dictation/LanguageModelStage.h"
#include "dictation/LocalWhisperRoute.h"
#include "dictation/ModeScriptRunner.h"
#include "dictation/RecorderDictationAdapter.h"
#include "dictation/TextInsertion.h"
#include "dictation/TranscriptionRun.h"
#include "dictation/VoiceModelChoice.h"
#include "dictation/WhisperVoiceModelBackend.h"
#include "platform/linux/AccountsServiceUserCard.h"
#include "processing/LocalLanguageModelLoader.h"
#include "processing/PromptRenderer.h"
#include "transcription/DeepgramWebSocketManager.h"
#include "transcription/ElevenLabsWebSocketManager.h"
#include "transcription/OpenAICompatibleClient.h"
#include "transcription/VoiceModelStage.h"
#include "util/NotificationNames.h"

#include <QCoreApplication>
#include <QDir>

namespace velm {

// The members set in the initializer list need nothing from each other; those that do are built in
// the body. The groups passed in must be filled already, since many of their pointers are
// dereferenced here, and must outlive this object, since references to their contents are kept.
// Some callbacks capture this, which stays valid because the struct can be neither copied nor
// moved.
DictationServices::DictationServices(CoreServices& core, CloudServices& cloud, ModeServices& modes,
                                     HistoryServices& history, InputServices& input, AudioServices& audio,
                                     LanguageModelServices& languageModels, ViewServices& views)
    : voiceActivity(std::make_unique<DetectorVoiceActivityFactory>()),
      deepgramSocket(std::make_unique<DeepgramWebSocketManager>(cloudSpeechHostsFromDefaults(core.defaults))),
      deepgramSystemSocket(std::make_unique<DeepgramWebSocketManager>(cloudSpeechHostsFromDefaults(core.defaults))),
      scribeSocket(std::make_unique<ElevenLabsWebSocketManager>(cloudSpeechHostsFromDefaults(core.defaults))),
      localEngines(std::make_unique<UnavailableLocalEngines>()), userCard(std::make_unique<AccountsServiceUserCard>()),
      runState(std::make_unique<RecordingRunState>()), clock(std::make_unique<SystemDictationClock>()),
      scripts(std::make_unique<ModeScriptRunner>())
{
    ModeManager& modeManager = *modes.modes;
    recorder = std::make_unique<RecorderDictationAdapter>(*audio.recorder);
    modeSource = std::make_unique<ModeDictationSource>(modeManager, *modes.models, *modes.settings);
    voiceModels = std::make_unique<WhisperVoiceModelBackend>(core.folders.applicationSupportFolder(), &core.bus);
    // The detector's model file is looked for in the same application support folder that the
    // voice model backend is given.
    voiceActivity->useSileroModel(
        QDir(core.folders.applicationSupportFolder())
            .filePath(QString::fromLatin1(DetectorVoiceActivityFactory::kSileroModelFileName)));
    openAI = std::make_unique<OpenAICompatibleClient>(core.http);

    // The cloud routes that go through the product's account.
    CloudAccountAccess account;
    AccountManager& accountManager = *cloud.account;
    // The callbacks capture the account manager itself and not the group it came from.
    account.fetchKey = [&accountManager](QString path) { return accountManager.request(std::move(path)); };
    // This lambda is a coroutine, and its capture lives in the closure object rather than in the
    // coroutine frame. The std::function that holds it must therefore stay alive until a started
    // task has finished.
    account.signedHeaders = [&accountManager]() -> QCoro::Task<HttpHeaders> {
        auto signing = accountManager.signedHeaders();
        // The headers arrive in the API manager's own type and are converted to the type the HTTP
        // client uses.
        const APIManager::Headers headers = co_await std::move(signing);
        co_return toHttpHeaders(headers);
    };
    K4Cloud& k4 = *cloud.k4;
    account.k4 = [&k4](K4TranscriptionRequest request) { return k4.transcribe(std::move(request)); };
    // The hosts are read from the defaults, as for the sockets above, but the product's own API
    // base comes from the API client.
    CloudSpeechHosts speechHosts = cloudSpeechHostsFromDefaults(core.defaults);
    speechHosts.productAPIBase = cloud.api->makeURL(QString());
    // The account is passed without a move because its k4 and fetchKey callbacks are used again
    // below, by the run services and the realtime streams.
    cloudEngines = std::make_unique<CloudVoiceEngines>(*openAI, core.http, account, speechHosts);

    // The stage gets raw pointers. What they point to is owned by members of this struct or by the
    // language model group, so they stay valid after this local is gone.
    VoiceModelStage::Engines stageEngines;
    stageEngines.cloud = cloudEngines.get();
    // This slot gets the stand-alone object for engines that have no runtime here, so the stage
    // has a non-null pointer to call.
    stageEngines.conformer = localEngines.get();
    // The route reaches the engine, built below, only when a run asks for it.
    localWhisper = std::make_unique<LocalWhisperRoute>([this] { return engine.get(); });
    stageEngines.whisper = localWhisper.get();
    // The same leases object also goes to the voice model choice, the engine and the language
    // model stage, so the four work on one shared record.
    stageEngines.leases = &languageModels.leases;
    stage = std::make_unique<VoiceModelStage>(stageEngines);

    screenContext = std::make_unique<AccessibilityScreenContext>(*input.accessibility);
    userInfo = std::make_unique<AccountUserInfo>(*userCard);
    PromptRenderer::Dependencies promptSources;
    promptSources.screen = screenContext.get();
    promptSources.user = userInfo.get();
    // The clipboard and selection are read from the application state when the callback runs, not
    // now, so a prompt gets the texts captured for its own dictation.
    promptSources.capturedTexts = [&state = *core.state] {
        return CapturedTexts{state.activeClipboardContent(), state.activeSelectionContent()};
    };
    prompts = std::make_unique<PromptRenderer>(std::move(promptSources));

    DictationFailureNotifier& failures = *views.failureNotifier;
    // The run services come first because the choice and the run both take a reference to them.
    // They need the run and the engine in turn, which do not exist yet and are attached later with
    // attachRun and attachEngine. The initializers are positional and must follow the order in
    // which Dependencies declares its fields.
    runServices = std::make_unique<DictationRunServices>(DictationRunServices::Dependencies{
        modeManager, *modes.models, *modes.settings, core.defaults, core.bus, *history.sessions, *stage, *recorder,
        *runState, [&failures](const DictationFailure& failure) { failures.tell(failure); }, account.k4, prompts.get(),
        localWhisper.get()});
    choice = std::make_unique<VoiceModelChoice>(*runServices, languageModels.leases, *clock);
    // The run shares the run state with the run services, so both see the same values for the
    // recording in progress.
    run = std::make_unique<TranscriptionRun>(*runServices, *choice, *runState);
    runServices->attachRun(run.get());

    // The realtime sockets open with the account's keys. They and the engine
    // need each other: the streams reach the engine through this group once
    // it is built below.
    CloudDictationStreams::Dependencies streamDeps;
    streamDeps.deepgram = deepgramSocket.get();
    streamDeps.deepgramSystem = deepgramSystemSocket.get();
    streamDeps.elevenLabs = scribeSocket.get();
    streamDeps.fetchKey = account.fetchKey;
    // The active mode is asked on each call, so a mode switched after launch applies to the next
    // stream without any rewiring here. The same holds for the system audio setting.
    streamDeps.language = [&modeManager] { return modeManager.activeMode().language; };
    streamDeps.useSystemAudio = [&modeManager] { return modeManager.activeMode().useSystemAudio; };
    // The engine pointer is read at the time of the call and is not checked for null. No stream
    // may publish text or ask whether the recording is stopping until the engine has been created
    // below.
    streamDeps.publish = [this](const QString& confirmed, const QString& hypothesis, bool fromFinal) {
        engine->publishRealtimeText(confirmed, hypothesis, fromFinal);
    };
    streamDeps.isStopping = [this] { return engine->isStoppingRealtimeRecording(); };
    // A stream asks for a stop through the notification bus on the main thread instead of calling
    // the engine directly, so the request goes to whoever observes stopRecording.
    streamDeps.stopRecording = [&bus = core.bus] { bus.postOnMain(QString(notifications::stopRecording)); };
    cloudStreams = std::make_unique<CloudDictationStreams>(streamDeps);

    // These dependencies must be complete before the engine is created from them; the objects they
    // point to are built above or belong to the other groups.
    DictationEngine::Dependencies deps;
    deps.streams = cloudStreams.get();
    // The vault is asked on each call, so signing in or out after launch is noticed.
    deps.productAccountStored = [&vault = *cloud.vault] { return productAccountStored(vault); };
    // A speaker-labelled dictation loads its speaker model while the user speaks.
    deps.prewarmBatchDiarizer = [run = runServices.get()] { run->prewarmBatchDiarizer(); };
    deps.warmUpCloudModel = [&k4]() -> QCoro::Task<void> {
        auto warming = k4.warmUp();
        co_await std::move(warming);
    };
    // The fetched key is not returned: the caller can wait for the fetch to end but gets no value
    // from it.
    deps.prefetchInferenceKey = [&accountManager]() -> QCoro::Task<void> {
        auto fetching = accountManager.fetchInferenceKey(QStringLiteral("us"));
        co_await std::move(fetching);
    };
    // A dictation made from a file gets its session here, marked with the file source.
    deps.makeFileSession = [&history] {
        return history.makeSession(RecordingSession::Kind::dictation, RecordingSession::Source::file);
    };
    deps.recorder = recorder.get();
    deps.sessions = history.sessions.get();
    deps.modes = modeSource.get();
    deps.models = voiceModels.get();
    deps.voiceActivity = voiceActivity.get();
    deps.run = run.get();
    deps.leases = &languageModels.leases;
    deps.clock = clock.get();
    deps.defaults = &core.defaults;
    deps.notifications = &core.bus;
    // The engine plays the start sound, while the stop and no-result sounds are given to the
    // completion environment below.
    deps.playStartSound = [&sounds = *audio.sounds] { sounds.playStart(); };
    // From here on the callbacks that look up the engine, in the local whisper route and in the
    // cloud streams, find a real object.
    engine = std::make_unique<DictationEngine>(deps);
    // This closes the loop between the engine and the run services: the engine received the run
    // above, and the run services now learn of the engine.
    runServices->attachEngine(engine.get());
    // The results object belongs to the cloud streams, so the streams must stay in place as long
    // as the run services use this pointer.
    runServices->attachRealtimeResults(&cloudStreams->results());

    RecordingWindowPresenter& presenter = *views.recordingPresenter;
    ApplicationWindows& windows = *views.windows;
    SoundEffectManager& sounds = *audio.sounds;
    // The loader works on the same local language model object that the completion environment
    // receives, so a model it loads is the one the environment then uses.
    localModelLoader = std::make_unique<LocalLanguageModelLoader>(
        languageModels.localLanguageModel, core.folders.applicationSupportFolder(), &modes.models->releaseStore());
    // The initializers are matched by position, so a field added to or moved in the struct changes
    // what these values are bound to. The callbacks are assigned by name afterwards.
    ServiceCompletionEnvironment::Dependencies completionDependencies{*engine,
                                                                      *run,
                                                                      modeManager,
                                                                      *modes.models,
                                                                      *history.sessions,
                                                                      *input.shortcuts,
                                                                      *input.keyboardCache,
                                                                      input.keyOutput,
                                                                      *input.focusedElements,
                                                                      input.frontmost,
                                                                      languageModels.cloudChat.get(),
                                                                      &languageModels.localLanguageModel};
    completionDependencies.activeWindow = &input.activeWindow;
    // The window list answers at once; the accessibility bus's lookup of the
    // window in front asks every program, so there it is the one it told last.
    if (input.desktopSession.frontmostRoute() != FrontmostRoute::x11WindowList) {
        // With the X11 window list this callback stays unset. On other routes the anchor carries a
        // process identifier only when an active application is known and its identifier is above
        // zero; otherwise the default anchor is returned, so callers must accept one without a
        // process.
        completionDependencies.focusAnchor = [&accessibility = *input.accessibility] {
            const auto application = accessibility.activeApplication();
            FocusAnchor anchor;
            if (application && application->processIdentifier > 0)
                anchor.processIdentifier = application->processIdentifier;
            return anchor;
        };
    }
    completionDependencies.loadLocalLanguageModel = [&loader = *localModelLoader](Model model) {
        return loader.load(model, false);
    };
    completionDependencies.recordingViewEnabled = [&presenter] { return presenter.recordingViewEnabled(); };
    completionDependencies.closeRecordingWindow = [&presenter] { presenter.closeRecordingWindow(); };
    // XWayland alone: the X11 clipboard we write is not the one Wayland windows paste from.
    const ClipboardReach reach = input.desktopSession.kind == DisplaySessionKind::xwaylandOnly &&
                                         input.desktopSession.clipboardRoute() == ClipboardRoute::toolkit
                                     ? ClipboardReach::x11WindowsOnly
                                     : ClipboardReach::everyWindow;
    // The reach is a local, so it is captured by value; it is worked out once, from the session
    // found at launch. It is used only when the keys could not be sent. In an XWayland-only
    // session with the toolkit clipboard, keysUnavailable gives x11WindowsOnly, while another
    // shortfall gives everyWindow.
    completionDependencies.tellTextLeftOnClipboard = [&windows, &bus = core.bus,
                                                      &notifications = views.desktopNotifications,
                                                      reach](const PasteOutcome& outcome) {
        // The keys of the window the text was meant for: a terminal pastes with its own.
        tellTextNotPasted(outcome.shortfall, outcome.pasteKeys, windows.recording(), bus, notifications,
                          outcome.shortfall == PasteShortfall::keysUnavailable ? reach : ClipboardReach::everyWindow);
    };
    completionDependencies.showSettingsWindow = [&windows] { windows.showSettingsWindow(); };
    completionDependencies.playStopSound = [&sounds] { sounds.playStop(); };
    completionDependencies.playNoResultSound = [&sounds] { sounds.playNoResult(); };
    completionDependencies.checkPasteBlocked = [&warnings = *views.warnings] { return warnings.checkAfterPaste(); };
    // Must exist before the callback below is created, since that callback binds a reference to it
    // at once.
    vocabularyCapture = std::make_unique<VocabularyCaptureWiring>(
        VocabularyCaptureWiring::Dependencies{*modes.settings, core.defaults, input.keyMonitor, *input.accessibility,
                                              input.frontmost, *input.focusedElements});
    completionDependencies.startVocabularyCapture =
        [&capture = *vocabularyCapture](const QString& text, std::shared_ptr<VLUIElement> element,
                                        const QString& language) { capture.start(text, element, language); };
    // The dependencies are moved from here, so a callback set on them after this line would not
    // reach the environment.
    completionEnvironment = std::make_unique<ServiceCompletionEnvironment>(std::move(completionDependencies));
    completionEnvironment->setAgentCompanion(views.agents.get());
    // One object fills several interface parameters of the classes below, which is why it is
    // repeated in their lists. Each position is a different role.
    ServiceCompletionEnvironment& roles = *completionEnvironment;
    // The insertion is built before the completion and the completion before the language model
    // stage, because each later object takes a reference to the earlier one.
    insertion = std::make_unique<TextInsertion>(TextInsertion::Dependencies{
        roles, roles, roles, roles, roles, *input.paster, *core.state, core.defaults, core.bus});
    completion = std::make_unique<DictationCompletion>(DictationCompletion::Dependencies{
        roles, roles, roles, roles, roles, roles, roles, *insertion, *core.state, core.defaults, core.bus, *scripts});
    languageModelStage = std::make_unique<LanguageModelStage>(LanguageModelStage::Dependencies{
        roles, roles, roles, roles, *completion, languageModels.leases, *core.state, core.bus});

    // The engine's text goes on to the insertion (an early paste) and to the
    // language-model stage, which ends in the completion.
    TextInsertion& inserting = *insertion;
    // The receiver is passed as the context object, so Qt drops the connection when the insertion
    // or the engine is destroyed and the captured reference is not used after that.
    QObject::connect(engine.get(), &DictationEngine::resultReady, &inserting,
                     [&inserting](const QString& text) { inserting.performEarlyPaste(text); });
    LanguageModelStage& stageAfter = *languageModelStage;
    // This signal is separate from resultReady: that one leads only to the early paste, this one
    // starts the processing that finishes the dictation.
    QObject::connect(engine.get(), &DictationEngine::resultDelivered, &stageAfter,
                     [&stageAfter](const QString& text) { stageAfter.handleTranscriptionComplete(text); });
}

// Defined here because the header only forward-declares the types, and unique_ptr needs the
// complete type to delete it. Members go in reverse order of declaration: the language model stage
// before the completion and the insertion it leads to, and the engine before its clock and run.
DictationServices::~DictationServices() = default;

} // namespace velm
