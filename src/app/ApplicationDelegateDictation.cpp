// The composition root, continued: the dictation engine and its collaborators.
#include "app/ApplicationDelegate.h"
#include "app/ApplicationEntry.h"
#include "app/ApplicationLifecycle.h"
#include "app/ApplicationServices.h"
#include "app/ShutdownParticipant.h"
#include "app/UncaughtExceptions.h"
#include "platform/linux/PulseAudioPlayback.h"
#include "platform/linux/UnavailableFnComboTap.h"
#include "util/CrashReporter.h"
#include "util/Logger.h"
#include "util/NotificationNames.h"
#include "util/RequestSigner.h"
#include <QCoreApplication>
#include <QDir>
#include <QDateTime>
#include <QElapsedTimer>
#include <QPointer>

namespace velm {

namespace {

// Builds the dictation side of the application in one synchronous pass, bottom up: shortcuts and
// adapters, cloud and local engines, the stage, prompts, the run, the engine, then completion,
// control, links, recovery and windows. The service struct owns the objects, and they reach each
// other by reference or raw pointer, so an object must exist before it is handed on. Where two of
// them need each other, a callback looks the later one up when it runs.
double monotonicSeconds()
{
    // A function-local static is initialised on the first call, so time counts from then. Only the
    // difference between two readings means anything.
    static QElapsedTimer clock = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    // Nanoseconds to seconds: 1,500,000,000 elapsed gives 1.5.
    return double(clock.nsecsElapsed()) / 1e9;
}

} // namespace

// Expects the groups it dereferences unchecked (recorder, modes, models, settings, account,
// sessions, accessibility) to be built already. The order of the statements follows the
// constructor arguments, so moving one up can hand on an empty pointer.
void ApplicationDelegate::buildDictation()
{
    Services& s = *m_services;
    // The shortcut manager grabs its keys as it is made; its handlers are
    // registered in the same turn of the event loop, so no press is lost.
    ShortcutManager::Environment shortcutEnvironment{s.defaults,
                                                     *s.keyboard,
                                                     s.globalHotKeys,
                                                     s.keyMonitor,
                                                     [] { return std::make_unique<UnavailableFnComboTap>(); },
                                                     &monotonicSeconds,
                                                     s.globalHotKeys.isAvailable()};
    s.shortcuts = std::make_unique<ShortcutManager>(shortcutEnvironment);
    // One adapter over the one recorder: the run services and the engine both receive it, so they
    // act on the same recording.
    s.dictationRecorder = std::make_unique<RecorderDictationAdapter>(*s.recorder);
    s.dictationModes = std::make_unique<ModeDictationSource>(*s.modes, *s.models, *s.settings);
    s.voiceModels = std::make_unique<WhisperVoiceModelBackend>(s.folders.applicationSupportFolder(), &s.bus);
    s.voiceActivity.useSileroModel(QDir(s.folders.applicationSupportFolder())
                                       .filePath(QString::fromLatin1(DetectorVoiceActivityFactory::kSileroModelFileName)));
    s.openAI = std::make_unique<OpenAICompatibleClient>(s.http);
    CloudAccountServices account;
    AccountManager& accountManager = *s.account;
    account.fetchKey = [&accountManager](QString path) { return accountManager.request(std::move(path)); };
    // The capture is read before the first suspension only. A lambda coroutine keeps its captures
    // in the closure, not in its own frame, so reading one after the co_await would need the
    // closure to be still alive.
    account.signedHeaders = [&accountManager]() -> QCoro::Task<HttpHeaders> {
        auto signing = accountManager.signedHeaders();
        const APIManager::Headers headers = co_await std::move(signing);
        co_return toHttpHeaders(headers);
    };
    K4Cloud& k4 = *s.k4;
    account.k4 = [&k4](K4TranscriptionRequest request) { return k4.transcribe(std::move(request)); };
    CloudSpeechHosts speechHosts;
    speechHosts.productAPIBase = s.api->makeURL(QString());
    // The account functions are passed without a move because fetchKey and k4 are used again
    // below, by the realtime streams and the run services.
    s.cloudEngines = std::make_unique<CloudVoiceEngines>(*s.openAI, s.http, account, speechHosts);
    VoiceModelStage::Engines stageEngines;
    stageEngines.cloud = s.cloudEngines.get();
    stageEngines.conformer = &s.localEngines;
    // The route is needed by the stage, the stage by the run and the run by the engine, so the
    // engine cannot exist yet. The function fetches it at each call and yields null until the
    // engine is made.
    s.localWhisper = std::make_unique<LocalWhisperRoute>([&s] { return s.engine.get(); });
    stageEngines.whisper = s.localWhisper.get();
    stageEngines.leases = &s.leases;
    s.stage = std::make_unique<VoiceModelStage>(stageEngines);
    // Becomes null when the delegate is destroyed. Callbacks below that hold it then do nothing or
    // answer with an empty value: false, a null session, an empty string.
    QPointer<ApplicationDelegate> self(this);
    s.screenContext = std::make_unique<AccessibilityScreenContext>(*s.accessibility);
    PromptRenderer::Sources promptSources;
    promptSources.screen = s.screenContext.get();
    s.userInfo = std::make_unique<AccountUserInfo>(s.userCard);
    promptSources.user = s.userInfo.get();
    ApplicationState& appState = *s.state;
    // Read when a prompt asks for it, so the texts are those captured for the current dictation,
    // not those present at launch.
    promptSources.capturedTexts = [&appState] {
        return CapturedTexts{appState.activeClipboardContent, appState.activeSelectionContent};
    };
    s.prompts = std::make_unique<PromptRenderer>(std::move(promptSources));
    // The prompt context comes from the run, which is itself built from these services two
    // statements later. Until then, the function answers with an empty object.
    s.runServices = std::make_unique<DictationRunServices>(DictationRunServices::Services{
        *s.modes, *s.models, *s.settings, s.defaults, s.bus, *s.sessions, *s.stage, *s.dictationRecorder, s.runState,
        [self](const DictationFailure& failure) {
            if (self)
                self->handleTranscriptionFailure(failure);
        },
        account.k4,
        [self] { return self && self->m_services->run ? self->m_services->run->promptContext() : QJsonObject(); },
        s.prompts.get(), s.localWhisper.get()});
    s.choice = std::make_unique<VoiceModelChoice>(*s.runServices, s.leases, s.clock);
    s.run = std::make_unique<TranscriptionRun>(*s.runServices, *s.choice, s.runState);

    // The realtime sockets open with the account's keys.
    CloudDictationStreams::Dependencies streamDeps;
    streamDeps.deepgram = &s.deepgramSocket;
    streamDeps.deepgramSystem = &s.deepgramSystemSocket;
    streamDeps.elevenLabs = &s.scribeSocket;
    streamDeps.fetchKey = account.fetchKey;
    // The active mode is asked at each call, so switching modes takes effect without rebuilding
    // the streams. The system audio choice below works the same way.
    streamDeps.language = [self] { return self ? self->m_services->modes->activeMode().language : QString(); };
    streamDeps.useSystemAudio = [self] { return self && self->m_services->modes->activeMode().useSystemAudio; };
    // The engine takes a pointer to the streams and is therefore made after them. Text that
    // arrives while there is no engine is dropped.
    streamDeps.publish = [self](const QString& confirmed, const QString& hypothesis, bool fromFinal) {
        if (self && self->m_services->engine)
            self->m_services->engine->publishRealtimeText(confirmed, hypothesis, fromFinal);
    };
    streamDeps.isStopping = [self] {
        return self && self->m_services->engine && self->m_services->engine->isStoppingRealtimeRecording();
    };
    // The stop goes out as a notification, so it takes the same path through recording control as
    // other stop requests instead of reaching into the engine.
    streamDeps.stopRecording = [self] {
        if (self)
            self->m_services->bus.postOnMain(QString(notifications::stopRecording));
    };
    s.cloudStreams = std::make_unique<CloudDictationStreams>(streamDeps);

    DictationEngine::Dependencies deps;
    deps.streams = s.cloudStreams.get();
    deps.productAccountStored = [self] { return self && self->productAccountStored(); };
    // The delegate is checked before the work begins, and nothing of it is touched after the wait,
    // so it may go away in the meantime.
    deps.warmUpCloudModel = [self]() -> QCoro::Task<void> {
        if (!self)
            co_return;
        auto warming = self->m_services->k4->warmUp();
        co_await std::move(warming);
    };
    deps.prefetchInferenceKey = [self]() -> QCoro::Task<void> {
        if (!self)
            co_return;
        auto fetching = self->m_services->account->fetchInferenceKey(QStringLiteral("us"));
        co_await std::move(fetching);
    };
    deps.makeFileSession = [self]() -> std::shared_ptr<RecordingSession> {
        if (!self)
            return nullptr;
        return makeRecordingSession(*self->m_services, RecordingSession::Kind::dictation,
                                    RecordingSession::Source::file);
    };
    deps.recorder = s.dictationRecorder.get();
    deps.sessions = s.sessions.get();
    deps.modes = s.dictationModes.get();
    deps.models = s.voiceModels.get();
    deps.voiceActivity = &s.voiceActivity;
    deps.run = s.run.get();
    deps.leases = &s.leases;
    deps.clock = &s.clock;
    deps.defaults = &s.defaults;
    deps.notifications = &s.bus;
    deps.playStartSound = [self] {
        if (self && self->m_services->sounds)
            self->m_services->sounds->playStart();
    };
    DictationEngine::Callbacks callbacks;
    // The stage and the insertion are made after the engine: looked up at call time.
    callbacks.onComplete = [self] {
        if (self && self->m_services->languageModelStage)
            self->m_services->languageModelStage->handleTranscriptionComplete();
    };
    callbacks.onError = [self] {
        if (self)
            self->closeRecordingWindow();
    };
    // False also covers the time before the insertion exists: the engine then learns that nothing
    // was pasted early.
    callbacks.earlyPaste = [self](const QString& text) {
        return self && self->m_services->insertion && self->m_services->insertion->performEarlyPaste(text);
    };
    s.engine = std::make_unique<DictationEngine>(deps, callbacks);
    // Closes the circle: the engine needs the run, the run needs these services, and the services
    // need the engine. It has to follow the engine's construction, and the realtime results are
    // attached at the same point.
    s.runServices->attachEngine(s.engine.get());
    s.runServices->attachRealtimeResults(&s.cloudStreams->results());
    // The application state and the tray follow the engine directly.
    connect(s.engine.get(), &DictationEngine::currentStateChanged, this, [self](RecordingState state) {
        if (!self)
            return;
        self->m_services->state->setRecordingState(state);
        self->m_services->tray->applyRecordingState(state);
    });

    // Runs once the engine exists and before the control objects and windows are made.
    buildCompletion();

    // Readiness, recording control and exception recovery all steer the engine through this one
    // adapter, so it is made before them.
    s.engineControl = std::make_unique<EngineRecordingAdapter>(*s.engine);
    RecordingWindowHooks windowHooks;
    windowHooks.prefetchPasteContext = [self] {
        if (self)
            self->m_services->insertion->prefetchPasteContext();
    };
    windowHooks.presentRecordingView = [self] {
        if (self && self->m_services->windows)
            self->m_services->windows->presentRecordingView();
    };
    windowHooks.closeRecordingWindow = [self] {
        if (self && self->m_services->windows)
            self->m_services->windows->closeRecordingWindow();
    };
    // Dereferences the shortcut manager made at the top of this method, and must itself exist
    // before readiness and control, which keep to it for their view of the services.
    s.environment = std::make_unique<ServiceRecordingEnvironment>(
        ServiceRecordingEnvironment::Services{*s.recorder, *s.modes, *s.models, *s.shortcuts, *s.clipboard, *s.state,
                                              s.accessibility.get()},
        windowHooks);
    s.readiness = std::make_unique<ModelReadiness>(s.engineControl.get(), *s.environment);
    s.control =
        std::make_unique<RecordingControl>(s.engineControl.get(), *s.state, *s.environment, *s.readiness, s.bus);
    buildHotKeysAndLinks();
    s.recovery = std::make_unique<ExceptionRecovery>(s.engineControl.get(), s.bus, crashReporter(), [self] {
        if (self)
            self->closeRecordingWindow();
    });
    // Comes last, when the engine, control and recovery are all in place.
    buildWindows();
}

} // namespace velm
