#include "app/ApplicationDelegate.h"

#include "app/ApplicationEntry.h"
#include "app/ApplicationLifecycle.h"
#include "app/ApplicationState.h"
#include "app/ClipboardPasteAdapter.h"
#include "app/DictationAdapters.h"
#include "app/EngineRecordingAdapter.h"
#include "app/ModelReadiness.h"
#include "app/PulseRecorderDevices.h"
#include "app/RecorderAdapters.h"
#include "app/RecordingControl.h"
#include "app/ServiceRecordingEnvironment.h"
#include "app/SingleInstance.h"
#include "audio/MonitorSystemAudioHub.h"
#include "audio/Recorder.h"
#include "audio/SafeAudioManager.h"
#include "catalog/ModelManager.h"
#include "cloud/APIManager.h"
#include "cloud/ClipboardManager.h"
#include "database/DatabaseManager.h"
#include "database/RecordingRepository.h"
#include "dictation/DetectorVoiceActivityFactory.h"
#include "dictation/DictationEngine.h"
#include "dictation/InputPasteKeys.h"
#include "dictation/RecorderDictationAdapter.h"
#include "dictation/ResultPaster.h"
#include "dictation/TranscriptionRun.h"
#include "dictation/VoiceModelChoice.h"
#include "dictation/WhisperVoiceModelBackend.h"
#include "history/RecordingMetadataWriter.h"
#include "history/RecordingSession.h"
#include "history/RecordingSessionRegistry.h"
#include "input/CommandKeystrokes.h"
#include "input/KeyboardLayoutManager.h"
#include "input/PasteConfirmation.h"
#include "input/PasteboardItems.h"
#include "input/ShortcutManager.h"
#include "input/TextTyper.h"
#include "modes/ModeManager.h"
#include "modes/SettingsManager.h"
#include "platform/linux/AtspiFocusedElementReader.h"
#include "platform/linux/EwmhFrontmostApplication.h"
#include "platform/linux/KeychainSecureStore.h"
#include "platform/linux/PulseAudioCapture.h"
#include "platform/linux/PulseAudioDeviceList.h"
#include "platform/linux/QtClipboardPasteboard.h"
#include "platform/linux/UnavailableFnComboTap.h"
#include "platform/linux/X11ActiveWindow.h"
#include "platform/linux/X11GlobalHotKeys.h"
#include "platform/linux/X11GlobalKeyMonitor.h"
#include "platform/linux/XTestKeyOutput.h"
#include "platform/linux/XkbKeyboardLayout.h"
#include "processing/RunnerLeaseManager.h"
#include "transcription/OpenAICompatibleClient.h"
#include "transcription/VoiceModelStage.h"
#include "util/AppFolders.h"
#include "util/Logger.h"
#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"
#include "util/RequestSigner.h"
#include "util/UserDefaults.h"
#include "util/http/HttpClient.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QUrl>

namespace velm {

namespace {

double monotonicSeconds()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return double(clock.nsecsElapsed()) / 1e9;
}

} // namespace

/// Every object the application holds, in construction order (destroyed in
/// reverse, so each service outlives the ones that use it).
struct ApplicationDelegate::Services {
    // Settings, folders and the bus.
    UserDefaults defaults{std::make_unique<SettingsFileDefaultsBackend>()};
    NotificationCenter& bus = NotificationCenter::defaultCenter();
    AppFolders folders{defaults};
    KeychainSecureStore secureStore;
    HttpClient http;
    QNetworkAccessManager network;
    std::unique_ptr<APIManager> api;

    // Catalogue, settings, modes.
    std::unique_ptr<ModelManager> models;
    std::unique_ptr<SettingsManager> settings;
    std::unique_ptr<ModeManager> modes;

    // Recordings: database, sessions.
    std::unique_ptr<DatabaseManager> database;
    std::unique_ptr<RecordingRepository> repository;
    RecordingMetadataWriter metadataWriter;
    std::unique_ptr<RecordingSessionRegistry> sessions;
    std::unique_ptr<ApplicationState> state;

    // Desktop input and windows.
    XkbKeyboardLayout keyboardLayout;
    std::unique_ptr<KeyboardLayoutManager> keyboard;
    std::unique_ptr<KeyboardLayoutCache> keyboardCache;
    X11GlobalHotKeys hotKeys;
    X11GlobalKeyMonitor keyMonitor;
    std::unique_ptr<ShortcutManager> shortcuts;
    XTestKeyOutput keyOutput;
    X11ActiveWindow activeWindow;
    EwmhFrontmostApplication frontmost;
    std::unique_ptr<AtspiFocusedElementReader> focusedElements;

    // Clipboard and paste.
    QtClipboardPasteboard pasteboard;
    std::unique_ptr<ClipboardOwnWrites> ownWrites;
    std::unique_ptr<ClipboardManager> clipboard;
    std::unique_ptr<CommandKeystrokes> keystrokes;
    std::unique_ptr<TextTyper> typer;
    ChromiumStyleProbe chromiumProbe;
    std::unique_ptr<PasteConfirmation> pasteConfirmation;
    std::unique_ptr<InputPasteKeys> pasteKeys;
    std::unique_ptr<ClipboardPasteAdapter> pasteClipboard;
    std::unique_ptr<ResultPaster> paster;

    // Audio.
    std::unique_ptr<PulseAudioDeviceList> deviceList;
    std::unique_ptr<PulseRecorderDevices> devices;
    std::unique_ptr<SafeAudioManager> audio;
    std::unique_ptr<MonitorSystemAudioHub> systemAudio;
    std::unique_ptr<HistoryRecorderSessions> recorderSessions;
    std::unique_ptr<ModeRecorderSource> recorderModes;
    std::unique_ptr<StateRecorderAdapter> recorderState;
    std::unique_ptr<Recorder> recorder;

    // Dictation.
    RunnerLeaseManager leases;
    SystemDictationClock clock;
    std::unique_ptr<RecorderDictationAdapter> dictationRecorder;
    std::unique_ptr<ModeDictationSource> dictationModes;
    std::unique_ptr<WhisperVoiceModelBackend> voiceModels;
    DetectorVoiceActivityFactory voiceActivity;
    std::unique_ptr<OpenAICompatibleClient> openAI;
    std::unique_ptr<CloudVoiceEngines> cloudEngines;
    UnavailableLocalEngines localEngines;
    std::unique_ptr<VoiceModelStage> stage;
    std::unique_ptr<DictationRunServices> runServices;
    RecordingRunState runState;
    std::unique_ptr<VoiceModelChoice> choice;
    std::unique_ptr<TranscriptionRun> run;
    std::unique_ptr<DictationEngine> engine;

    // Recording control.
    std::unique_ptr<EngineRecordingAdapter> engineControl;
    std::unique_ptr<ServiceRecordingEnvironment> environment;
    std::unique_ptr<ModelReadiness> readiness;
    std::unique_ptr<RecordingControl> control;
};

ApplicationDelegate::ApplicationDelegate(ApplicationContext& context, QObject* parent)
    : QObject(parent), m_context(context), m_services(std::make_unique<Services>())
{
    Services& s = *m_services;
    UserDefaults::setStandard(&s.defaults);
    registerDefaults();
    // Signed product requests use the configured key from the first request on.
    setRequestSigningKey(requestSigningKey(s.defaults));

    APIManager::Identity identity;
    identity.appVersion = QStringLiteral(VELM_VERSION);
    s.api = std::make_unique<APIManager>(s.http, s.secureStore, s.defaults, identity);

    ModelManager::Dependencies modelDeps{s.defaults, s.bus, s.secureStore, s.folders, s.network};
    modelDeps.productAPIBaseURL = s.api->makeURL(QString());
    modelDeps.removeFavoriteModel = [](const QString& id) {
        logMessage(QStringLiteral("Model removed from the favourites: ") + id);
    };
    s.models = std::make_unique<ModelManager>(modelDeps);
    s.settings = std::make_unique<SettingsManager>(SettingsManager::Dependencies{s.bus, s.folders});
    ModeManager::Dependencies modeDeps{s.defaults, s.bus, s.folders, *s.models, *s.settings};
    s.modes = std::make_unique<ModeManager>(modeDeps);

    s.database = std::make_unique<DatabaseManager>(DatabaseManager::defaultFilePath(s.folders));
    s.repository = std::make_unique<RecordingRepository>(*s.database, &s.bus);
    s.sessions = std::make_unique<RecordingSessionRegistry>([this](RecordingSession::Kind kind) {
        Services& services = *m_services;
        const Mode mode = services.modes->activeMode();
        RecordingSession::Options options;
        options.kind = kind;
        options.baseDirectory = services.folders.appSubfolder(QStringLiteral("recordings"));
        // The recording's start, in the stored format of meta.json (UTC).
        options.initialMetadata.datetime =
            QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
        options.initialMetadata.modeName = mode.name;
        options.initialMetadata.modelKey = mode.voiceModelID;
        if (const auto model = services.models->voiceModel(mode.voiceModelID))
            options.initialMetadata.modelName = model->name;
        options.initialMetadata.languageSelected = mode.language;
        options.initialMetadata.literalPunctuationEnabled = mode.literalPunctuation;
        options.initialMetadata.translationEnabled = mode.translateToEnglish;
        options.initialMetadata.realtimeEnabled = mode.realtimeOutput;
        options.initialMetadata.systemAudioEnabled = mode.useSystemAudio;
        options.initialMetadata.applicationContextEnabled = mode.contextFromActiveApplication;
        options.llmEnabled = mode.usesLanguageModel();
        return std::make_shared<RecordingSession>(std::move(options), services.metadataWriter,
                                                  services.repository.get(), &services.bus);
    });
    s.state = std::make_unique<ApplicationState>(s.defaults, s.bus);

    s.keyboard = std::make_unique<KeyboardLayoutManager>(s.keyboardLayout);
    s.keyboardCache = std::make_unique<KeyboardLayoutCache>(*s.keyboard);
    ShortcutManager::Environment shortcutEnvironment{s.defaults,
                                                     *s.keyboard,
                                                     s.hotKeys,
                                                     s.keyMonitor,
                                                     [] { return std::make_unique<UnavailableFnComboTap>(); },
                                                     &monotonicSeconds,
                                                     s.hotKeys.isAvailable()};
    s.shortcuts = std::make_unique<ShortcutManager>(shortcutEnvironment);
    s.focusedElements = std::make_unique<AtspiFocusedElementReader>(s.frontmost);

    s.ownWrites = std::make_unique<ClipboardOwnWrites>(s.pasteboard);
    s.clipboard = std::make_unique<ClipboardManager>(*s.ownWrites);
    s.keystrokes = std::make_unique<CommandKeystrokes>(s.keyOutput, *s.keyboardCache, s.activeWindow);
    s.typer = std::make_unique<TextTyper>(s.keyboardLayout, s.keyOutput, *s.keystrokes, *s.ownWrites);
    s.pasteConfirmation = std::make_unique<PasteConfirmation>(s.activeWindow, *s.focusedElements, s.chromiumProbe);
    s.pasteKeys = std::make_unique<InputPasteKeys>(*s.keystrokes, *s.keyboardCache, *s.typer, *s.pasteConfirmation);
    s.pasteClipboard = std::make_unique<ClipboardPasteAdapter>(*s.clipboard);
    s.paster = std::make_unique<ResultPaster>(*s.pasteClipboard, *s.pasteKeys, [this] {
        Services& services = *m_services;
        UserDefaults& defaults = services.defaults;
        PasteSettings settings;
        settings.clipboardBehaviour = defaults.stringValue(QStringLiteral("clipboardBehaviour"));
        settings.clipboardHistoryEnabled = defaults.boolValue(QStringLiteral("clipboardHistoryEnabled"));
        settings.simulateKeypressesEnabled = defaults.boolValue(QStringLiteral("simulateKeypressesEnabled"));
        settings.restoreClipboardTimeDelay = defaults.doubleValue(QStringLiteral("restoreClipboardTimeDelay"));
        settings.autoPaste = services.modes->activeMode().autoPaste.value_or(services.modes->autoPasteEnabled());
        return settings;
    });

    s.deviceList = std::make_unique<PulseAudioDeviceList>();
    s.devices = std::make_unique<PulseRecorderDevices>(*s.deviceList, s.defaults);
    s.audio = std::make_unique<SafeAudioManager>(std::make_unique<PulseAudioCapture>());
    s.systemAudio = std::make_unique<MonitorSystemAudioHub>(
        std::make_unique<PulseAudioCapture>(PulseAudioCapture::Role::outputMonitor));
    s.recorderSessions = std::make_unique<HistoryRecorderSessions>(*s.sessions);
    s.recorderModes = std::make_unique<ModeRecorderSource>(*s.modes);
    s.recorderState = std::make_unique<StateRecorderAdapter>(*s.state);
    Recorder::Dependencies recorderDeps;
    recorderDeps.engine = s.audio.get();
    recorderDeps.sessions = s.recorderSessions.get();
    recorderDeps.modes = s.recorderModes.get();
    recorderDeps.devices = s.devices.get();
    recorderDeps.applicationState = s.recorderState.get();
    recorderDeps.systemAudio = s.systemAudio.get();
    recorderDeps.defaults = &s.defaults;
    recorderDeps.notifications = &s.bus;
    s.recorder = std::make_unique<Recorder>(recorderDeps);
}

ApplicationDelegate::~ApplicationDelegate()
{
    if (m_services && m_services->engine)
        m_services->engine->shutdown();
    if (UserDefaults* standard = m_services ? &m_services->defaults : nullptr; standard)
        UserDefaults::setStandard(nullptr);
}

ApplicationState& ApplicationDelegate::applicationState()
{
    return *m_services->state;
}

DictationEngine* ApplicationDelegate::dictationEngine()
{
    return m_services->engine.get();
}

RecordingControl* ApplicationDelegate::recordingControl()
{
    return m_services->control.get();
}

NotificationCenter& ApplicationDelegate::notifications()
{
    return m_services->bus;
}

UserDefaults& ApplicationDelegate::defaults()
{
    return m_services->defaults;
}

void ApplicationDelegate::registerDefaults()
{
    m_services->defaults.registerDefaults({
        {QString::fromLatin1(kHasLaunchedBeforeKey), false},
        {QString::fromLatin1(kCloseRecordingViewEnabledKey), true},
        {QString::fromLatin1(kErrorLoggingEnabledKey), false},
        {QString::fromLatin1(kShowApplicationInDockKey), true},
        {QString::fromLatin1(kCompletedOnboardingKey), false},
        {QString::fromLatin1(kOnboardingProgressKey), 0},
        {QString::fromLatin1(kAutoSubmitAfterPasteKey), false},
        {QStringLiteral("clipboardBehaviour"), QStringLiteral("bypass")},
        {QStringLiteral("clipboardHistoryEnabled"), false},
        {QStringLiteral("simulateKeypressesEnabled"), false},
        {QStringLiteral("restoreClipboardTimeDelay"), 1.0},
    });
}

void ApplicationDelegate::buildDictation()
{
    Services& s = *m_services;
    s.dictationRecorder = std::make_unique<RecorderDictationAdapter>(*s.recorder);
    s.dictationModes = std::make_unique<ModeDictationSource>(*s.modes, *s.models, *s.settings);
    s.voiceModels = std::make_unique<WhisperVoiceModelBackend>(s.folders.applicationSupportFolder(), &s.bus);
    s.openAI = std::make_unique<OpenAICompatibleClient>(s.http);
    s.cloudEngines = std::make_unique<CloudVoiceEngines>(*s.openAI);
    VoiceModelStage::Engines stageEngines;
    stageEngines.cloud = s.cloudEngines.get();
    stageEngines.conformer = &s.localEngines;
    stageEngines.whisper = &s.localEngines;
    stageEngines.leases = &s.leases;
    s.stage = std::make_unique<VoiceModelStage>(stageEngines);
    QPointer<ApplicationDelegate> self(this);
    s.runServices = std::make_unique<DictationRunServices>(DictationRunServices::Services{
        *s.modes, *s.models, *s.settings, s.defaults, s.bus, *s.sessions, *s.stage, [self](const QString& reason) {
            if (self)
                self->handleTranscriptionFailure(reason);
        }});
    s.choice = std::make_unique<VoiceModelChoice>(*s.runServices, s.leases, s.clock);
    s.run = std::make_unique<TranscriptionRun>(*s.runServices, *s.choice, s.runState);

    DictationEngine::Dependencies deps;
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
    DictationEngine::Callbacks callbacks;
    callbacks.onComplete = [self] {
        if (self)
            self->handleTranscriptionComplete();
    };
    callbacks.onError = [self] {
        if (self)
            self->closeRecordingWindow();
    };
    // No early paste until the paste context exists: the result is pasted on completion.
    callbacks.earlyPaste = [](const QString&) { return false; };
    s.engine = std::make_unique<DictationEngine>(deps, callbacks);
    s.runServices->attachEngine(s.engine.get());

    s.engineControl = std::make_unique<EngineRecordingAdapter>(*s.engine);
    s.environment = std::make_unique<ServiceRecordingEnvironment>(
        ServiceRecordingEnvironment::Services{*s.recorder, *s.modes, *s.models, *s.shortcuts, *s.clipboard, *s.state,
                                              &s.frontmost},
        RecordingWindowHooks{});
    s.readiness = std::make_unique<ModelReadiness>(s.engineControl.get(), *s.environment);
    s.control =
        std::make_unique<RecordingControl>(s.engineControl.get(), *s.state, *s.environment, *s.readiness, s.bus);
}

void ApplicationDelegate::handleTranscriptionComplete()
{
    Services& s = *m_services;
    const QString text = s.engine->resultText();
    s.state->setResultText(text);
    logMessage(QStringLiteral("Transcription complete (%1 characters)").arg(text.size()));
    if (!text.trimmed().isEmpty())
        s.paster->pasteResult(text);
    s.engine->setState(RecordingState::complete);
    closeRecordingWindow();
}

void ApplicationDelegate::handleTranscriptionFailure(const QString&)
{
    Services& s = *m_services;
    s.engine->setState(RecordingState::ready);
    closeRecordingWindow();
}

void ApplicationDelegate::closeRecordingWindow()
{
    Services& s = *m_services;
    s.shortcuts->setShortcutsActive({VLKeyboardShortcutName::cancelRecording, VLKeyboardShortcutName::actionSubmit},
                                    false);
    if (s.environment)
        s.environment->closeRecordingWindow();
}

void ApplicationDelegate::registerShortcutHandlers()
{
    Services& s = *m_services;
    using Name = VLKeyboardShortcutName;
    QPointer<ApplicationDelegate> self(this);
    s.shortcuts->setKeyDownCallback(
        [self](const Name&) {
            if (!self || !self->recordingControl())
                return;
            self->applicationState().recordingActiveType = ApplicationState::RecordingType::toggle;
            self->recordingControl()->toggleRecording();
        },
        {Name::toggleRecording});
    s.shortcuts->setKeyDownCallback(
        [self](const Name&) {
            if (!self || !self->recordingControl())
                return;
            self->applicationState().recordingActiveType = ApplicationState::RecordingType::pushToTalk;
            self->recordingControl()->startRecordingIfIdle();
        },
        {Name::pushToTalk});
    s.shortcuts->setKeyUpCallback(Name::pushToTalk, [self](const Name&) {
        if (self && self->recordingControl())
            self->recordingControl()->stopRecordingIfActive();
    });
    s.shortcuts->setKeyDownCallback(
        [self](const Name&) {
            if (self && self->recordingControl())
                self->recordingControl()->cancelRecording();
        },
        {Name::cancelRecording});
}

void ApplicationDelegate::openLink(const QString& link)
{
    const QUrl url(link);
    if (url.scheme().compare(QLatin1String("velmorandine"), Qt::CaseInsensitive) != 0) {
        logErrorMessage("Refusing a link of another scheme");
        return;
    }
    const QString action = url.host().toLower();
    logMessage(QStringLiteral("Opening link: ") + action);
    if (action == QLatin1String("record")) {
        m_services->bus.post(QString(notifications::toggleRecording));
        return;
    }
    logErrorMessage(QStringLiteral("Unknown link action: ") + action);
}

void ApplicationDelegate::registerObservers()
{
    // The toggle, stop, cancel, continue and initialise notifications are
    // observed by recording control itself.
}

void ApplicationDelegate::runOnboardingDecision()
{
    UserDefaults& defaults = m_services->defaults;
    if (defaults.boolValue(QString::fromLatin1(kCompletedOnboardingKey)))
        return;
    if (defaults.intValue(QString::fromLatin1(kOnboardingProgressKey)) < 1 &&
        defaults.boolValue(QString::fromLatin1(kHasLaunchedBeforeKey))) {
        defaults.setValue(QString::fromLatin1(kCompletedOnboardingKey), true);
        return;
    }
    // The onboarding window is not part of this build yet.
    logMessage("Onboarding not completed; no onboarding window in this build");
}

void ApplicationDelegate::migrateSoundTheme()
{
    UserDefaults& defaults = m_services->defaults;
    if (defaults.contains(QStringLiteral("soundEffectTheme")))
        return;
    if (!defaults.boolValue(QString::fromLatin1(kHasLaunchedBeforeKey)))
        return;
    const QVariant enabled = defaults.value(QStringLiteral("enableSoundEffects"));
    if (enabled.typeId() == QMetaType::Bool && !enabled.toBool())
        return;
    defaults.setValue(QStringLiteral("soundEffectTheme"), QStringLiteral("classic"));
}

QCoro::Task<void> ApplicationDelegate::launch()
{
    QPointer<ApplicationDelegate> self(this);
    Services& s = *m_services;

    // Model registry: custom voice models must be known before the modes
    // that use them are loaded and checked.
    auto loadingModels = s.models->loadModelConfigurations();
    co_await std::move(loadingModels);
    if (!self)
        co_return;

    registerShortcutHandlers();

    s.modes->loadModes();
    s.modes->ensureSystemMode(ModeType::meeting);
    s.modes->moveMeetingModeOffCloudModels();
    s.settings->loadSettings();

    s.clipboard->clipboardUpdateCallback = [] {};
    s.clipboard->poll();
    s.clipboard->startPolling();

    if (!s.database->open())
        logErrorMessage(QStringLiteral("The recordings database could not be opened: ") + s.database->openError());

    migrateSoundTheme();
    runOnboardingDecision();
    s.defaults.setValue(QString::fromLatin1(kHasLaunchedBeforeKey), true);

    buildDictation();
    registerObservers();

    connect(&m_context.singleInstance, &SingleInstance::linkReceived, this, &ApplicationDelegate::openLink);
    for (const QString& link : m_context.initialLinks)
        openLink(link);

    m_launched = true;
    logMessage("Launch finished");
    emit launched();
}

} // namespace velm
