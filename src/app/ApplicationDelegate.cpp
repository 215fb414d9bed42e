// The composition root: construction of every service with its collaborators.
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

#include "history/SessionMetadata.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QPointer>

namespace velm {

HttpHeaders toHttpHeaders(const APIManager::Headers& headers)
{
    HttpHeaders converted;
    for (const auto& [name, value] : headers)
        converted.append({name.toUtf8(), value.toUtf8()});
    return converted;
}

/// A recording session filled from the active mode.
std::shared_ptr<RecordingSession> makeRecordingSession(ApplicationDelegate::Services& services,
                                                       RecordingSession::Kind kind, RecordingSession::Source source)
{
    const Mode mode = services.modes->activeMode();
    RecordingSession::Options options;
    options.kind = kind;
    options.source = source;
    options.baseDirectory = services.folders.appSubfolder(QStringLiteral("recordings"));
    options.initialMetadata = makeMetadata(mode, *services.models);
    // The recording's start, in the stored format of meta.json (UTC).
    options.initialMetadata.datetime = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    options.llmEnabled = mode.usesLanguageModel();
    return std::make_shared<RecordingSession>(std::move(options), services.metadataWriter, services.repository.get(),
                                              &services.bus);
}

namespace {

/// Finishes a dictation still recording when the application quits.
class DictationQuitParticipant final : public ShutdownParticipant {
public:
    explicit DictationQuitParticipant(std::function<QCoro::Task<void>()> finish) : m_finish(std::move(finish)) {}
    QCoro::Task<void> finishForQuit() override
    {
        auto finishing = m_finish();
        co_await std::move(finishing);
    }

private:
    std::function<QCoro::Task<void>()> m_finish;
};

} // namespace

ApplicationDelegate::ApplicationDelegate(LaunchContext& context, QObject* parent)
    : QObject(parent), m_context(context), m_services(std::make_unique<Services>())
{
    UserDefaults::setStandard(&m_services->defaults);
    registerDefaults();
    // Signed product requests use the configured key from the first request on.
    setRequestSigningKey(requestSigningKey(m_services->defaults));
    buildServices();
    QPointer<ApplicationDelegate> self(this);
    m_quitParticipant = std::make_unique<DictationQuitParticipant>([self]() -> QCoro::Task<void> {
        if (!self)
            co_return;
        auto finishing = self->finishDictationForQuit();
        co_await std::move(finishing);
    });
    m_context.lifecycle.addParticipant(*m_quitParticipant);
}

ApplicationDelegate::~ApplicationDelegate()
{
    setUncaughtExceptionHandler({});
    if (m_services->engine)
        m_services->engine->shutdown();
    UserDefaults::setStandard(nullptr);
}

void ApplicationDelegate::buildServices()
{
    Services& s = *m_services;
    APIManager::Identity identity;
    identity.appVersion = QStringLiteral(VELM_VERSION);
    identity.deviceIdentifier = s.deviceIdentifier.vendorIdentifier();
    s.api = std::make_unique<APIManager>(s.http, s.secureStore, s.defaults, identity);
    // The vault is read at launch; until then every reader sees no account.
    s.vault = std::make_unique<Vault>(s.secureStore, s.defaults);
    s.account = std::make_unique<AccountManager>(s.http, *s.api, *s.vault, s.defaults, identity.deviceIdentifier);
    s.k4 = std::make_unique<K4Cloud>(s.defaults, s.http, *s.account, K4CloudHosts::fromCatalogHosts());
    {
        APIManager& api = *s.api;
        const QString deviceIdentifier = identity.deviceIdentifier;
        s.k4->setStandardHeaders(
            [&api, deviceIdentifier] { return toHttpHeaders(api.standardHeaders(deviceIdentifier)); });
    }
    s.appearance = std::make_unique<AppearanceService>(s.defaults, s.bus, &s.colorScheme);
    s.filesyncService = std::make_unique<FilesyncService>(*s.api, s.http, *s.vault);
    s.filesync = std::make_unique<FilesyncManager>(*s.filesyncService, *s.account, *s.vault, s.defaults, s.bus,
                                                   s.filesyncConflictPrompt, s.folders.userDataFolder());
    s.dataFolderRecovery = std::make_unique<DataFolderPermissionRecovery>(s.folders, s.privacy, s.dataFolderAlert,
                                                                          QStringLiteral("velmorandine"));

    ModelManager::Dependencies modelDeps{s.defaults, s.bus, s.secureStore, s.folders, s.network};
    modelDeps.organizationPolicy = s.vault.get();
    modelDeps.fileSync = s.filesync.get();
    modelDeps.productAPIBaseURL = s.api->makeURL(QString());
    modelDeps.signedHeaders = [] { return QList<std::pair<QByteArray, QByteArray>>{}; };
    QPointer<ApplicationDelegate> self(this);
    modelDeps.removeFavoriteModel = [self](const QString& id) {
        if (!self)
            return;
        Settings settings = self->m_services->settings->activeSettings();
        if (settings.favoriteModelIDs.removeAll(id) > 0)
            self->m_services->settings->saveSettings(settings);
    };
    s.models = std::make_unique<ModelManager>(modelDeps);
    SettingsManager::Dependencies settingsDeps{s.bus, s.folders};
    settingsDeps.fileSync = s.filesync.get();
    s.settings = std::make_unique<SettingsManager>(settingsDeps);
    ModeManager::Dependencies modeDeps{s.defaults, s.bus, s.folders, *s.models, *s.settings};
    modeDeps.organizationPolicy = s.vault.get();
    modeDeps.productAccountStored = [self] { return self && self->productAccountStored(); };
    modeDeps.fileSync = s.filesync.get();
    s.modes = std::make_unique<ModeManager>(modeDeps);

    s.database = std::make_unique<DatabaseManager>(DatabaseManager::defaultFilePath(s.folders));
    s.repository = std::make_unique<RecordingRepository>(*s.database, &s.bus);
    s.sessions = std::make_unique<RecordingSessionRegistry>([this](RecordingSession::Kind kind) {
        return makeRecordingSession(*m_services, kind, RecordingSession::Source::microphone);
    });
    const auto recordingsFolder = [this] { return m_services->folders.appSubfolder(QStringLiteral("recordings")); };
    s.history = std::make_unique<HistoryManager>(*s.repository, s.bus, s.metadataWriter, recordingsFolder());
    s.folderSync = std::make_unique<RecordingFolderSync>(*s.repository, s.folderReader, recordingsFolder);
    s.retention =
        std::make_unique<RecordingRetention>(*s.repository, s.folderReader, recordingsFolder, &s.defaults, nullptr);
    s.maintenance = std::make_unique<RecordingMaintenance>(*s.folderSync, *s.retention, &s.defaults);
    s.state = std::make_unique<ApplicationState>(s.defaults, s.bus);

    s.keyboard = std::make_unique<KeyboardLayoutManager>(s.keyboardLayout);
    s.keyboardCache = std::make_unique<KeyboardLayoutCache>(*s.keyboard);
    s.focusedElements = std::make_unique<AtspiFocusedElementReader>(s.frontmost);
    s.accessibility =
        std::make_unique<AxManager>(s.frontmost, *s.focusedElements, *s.focusedElements, &s.accessibilityStatus);

    s.ownWrites = std::make_unique<ClipboardOwnWrites>(s.pasteboard);
    s.clipboard = std::make_unique<ClipboardManager>(*s.ownWrites);
    s.keystrokes = std::make_unique<CommandKeystrokes>(s.keyOutput, *s.keyboardCache, s.activeWindow);
    s.pasteboardManager = std::make_unique<PasteboardManager>(*s.ownWrites, *s.keystrokes, s.userActivity);
    s.accessibility->setSelectionCopies(s.pasteboardManager.get(), {});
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

    s.mediaAdapter = std::make_unique<MprisMediaRemoteAdapter>();
    s.media = std::make_unique<MediaRemote>(s.mediaAdapter.get());
    s.deviceList = std::make_unique<PulseAudioDeviceList>();
    s.devices = std::make_unique<PulseRecorderDevices>(*s.deviceList, s.defaults, s.bus, s.media.get(),
                                                       [this] { return m_services->sessions->isMeetingActive(); });
    s.audio = std::make_unique<SafeAudioManager>(std::make_unique<PulseAudioCapture>());
    s.systemAudio = std::make_unique<MonitorSystemAudioHub>(
        std::make_unique<PulseAudioCapture>(PulseAudioCapture::Role::outputMonitor));
    s.recorderSessions = std::make_unique<HistoryRecorderSessions>(*s.sessions);
    s.recorderModes = std::make_unique<ModeRecorderSource>(*s.modes);
    s.recorderState = std::make_unique<StateRecorderAdapter>(*s.state);
    s.wake = std::make_unique<ScreenWakeManager>(s.powerInhibitor);
    s.sleepGuard = std::make_unique<DictationSleepGuard>(*s.wake);
    Recorder::Dependencies recorderDeps;
    recorderDeps.displaySleep = s.sleepGuard.get();
    recorderDeps.engine = s.audio.get();
    recorderDeps.sessions = s.recorderSessions.get();
    recorderDeps.modes = s.recorderModes.get();
    recorderDeps.devices = s.devices.get();
    recorderDeps.applicationState = s.recorderState.get();
    recorderDeps.systemAudio = s.systemAudio.get();
    recorderDeps.defaults = &s.defaults;
    recorderDeps.notifications = &s.bus;
    s.recorder = std::make_unique<Recorder>(recorderDeps);

    s.menuModes = std::make_unique<ModeManagerMenuModes>(*s.modes);
    // Checks only when the user asks; never downloads or runs anything.
    s.updater = std::make_unique<UpdaterManager>(s.http, s.defaults, QStringLiteral(VELM_VERSION),
                                                 s.deviceIdentifier.vendorIdentifier());
    const std::optional<StatusMenuItem> checkForUpdates = s.updater->checkForUpdatesMenuItem();
    s.menuModel =
        std::make_unique<StatusMenuModel>(*s.menuModes, *s.devices, QStringLiteral(VELM_VERSION), checkForUpdates);
    s.trayView = std::make_unique<QtStatusTrayView>();
    s.tray = std::make_unique<StatusItemManager>(
        StatusItemManager::Dependencies{*s.menuModel, *s.menuModes, *s.devices, s.defaults, s.bus, *s.trayView});

    s.chatModes = std::make_unique<ModeManagerActiveModeSource>(*s.modes);
    s.cloudChat = std::make_unique<CloudState>(CloudState::Dependencies{*s.chatModes});
}

void ApplicationDelegate::buildCompletion()
{
    Services& s = *m_services;
    QPointer<ApplicationDelegate> self(this);
    CompletionHooks hooks;
    hooks.recordingViewEnabled = [self] { return self && self->m_services->environment->recordingViewEnabled(); };
    hooks.closeRecordingWindow = [self] {
        if (self)
            self->closeRecordingWindow();
    };
    hooks.showSettingsWindow = [self] {
        if (self && self->m_services->windows)
            self->m_services->windows->showSettingsWindow();
    };
    hooks.playStopSound = [self] {
        if (self && self->m_services->sounds)
            self->m_services->sounds->playStop();
    };
    hooks.playNoResultSound = [self] {
        if (self && self->m_services->sounds)
            self->m_services->sounds->playNoResult();
    };
    hooks.checkPasteBlocked = [self] {
        return self && self->m_services->warnings && self->m_services->warnings->checkAfterPaste();
    };
    s.completionEnvironment = std::make_unique<ServiceCompletionEnvironment>(
        ServiceCompletionEnvironment::Services{*s.engine, *s.run, *s.paster, *s.modes, *s.models, *s.sessions,
                                               *s.shortcuts, *s.keyboardCache, s.keyOutput, *s.focusedElements,
                                               s.frontmost, s.cloudChat.get(), &s.localLanguageModel},
        hooks);
    s.insertion = std::make_unique<TextInsertion>(*s.completionEnvironment, *s.state, s.defaults, s.bus);
    s.completion = std::make_unique<DictationCompletion>(*s.completionEnvironment, *s.insertion, *s.state, s.defaults,
                                                         s.bus, s.scripts);
    s.languageModelStage =
        std::make_unique<LanguageModelStage>(*s.completionEnvironment, *s.completion, s.leases, *s.state, s.bus);
}

void ApplicationDelegate::buildHotKeysAndLinks()
{
    Services& s = *m_services;
    QPointer<ApplicationDelegate> self(this);
    ShellHooks hooks;
    hooks.setModeChangeShown = [self](bool shown) {
        if (self)
            self->setModeChangeShown(shown);
    };
    hooks.closeRecordingWindow = [self] {
        if (self)
            self->closeRecordingWindow();
    };
    hooks.refreshMenus = [self] {
        if (self)
            self->refreshMenus();
    };
    hooks.showSettingsWindow = [self] {
        if (self && self->m_services->windows)
            self->m_services->windows->showSettingsWindow();
    };
    hooks.transcribeFile = [self](QString path) -> QCoro::Task<void> {
        if (!self)
            co_return;
        auto transcribing = self->transcribeFile(std::move(path));
        co_await std::move(transcribing);
    };
    s.shortcutRegistry = std::make_unique<ShortcutManagerRegistry>(*s.shortcuts);
    s.hotKeyRecording = std::make_unique<RecordingControlHotKeys>(*s.control, s.engineControl.get());
    s.hotKeyEnvironment = std::make_unique<ServiceHotKeyEnvironment>(*s.modes, hooks);
    s.hotKeys = std::make_unique<HotKeyHandlers>(*s.shortcutRegistry, *s.hotKeyRecording, *s.hotKeyEnvironment,
                                                 *s.state, s.bus, s.hotKeyClock);
    s.linkEnvironment = std::make_unique<ServiceDeepLinkEnvironment>(*s.control, *s.modes, hooks);
    s.links =
        std::make_unique<DeepLinkHandler>(*s.linkEnvironment, *s.state, DeepLinkHandler::defaultAgentExchangeFolder());
    s.hotKeys->registerShortcutHandlers();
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
        {QString::fromLatin1(kShowInTaskbarKey), true},
        {QString::fromLatin1(kCompletedOnboardingKey), false},
        {QString::fromLatin1(kOnboardingProgressKey), 0},
        {QString::fromLatin1(kAutoSubmitAfterPasteKey), false},
        {QStringLiteral("clipboardBehaviour"), QStringLiteral("bypass")},
        {QStringLiteral("clipboardHistoryEnabled"), false},
        {QStringLiteral("simulateKeypressesEnabled"), false},
        {QStringLiteral("restoreClipboardTimeDelay"), 1.0},
    });
}

void ApplicationDelegate::buildWindows()
{
    Services& s = *m_services;
    QPointer<ApplicationDelegate> self(this);
    // The windows' views, the recorder pill, the meeting window and the agent
    // companion come with their own areas: until then the windows show
    // placeholders and the hooks stay empty.
    ApplicationWindows::Collaborators around;
    around.recording.setModeChangeShown = [self](bool shown) {
        if (self)
            self->setModeChangeShown(shown);
    };
    around.recording.setShortcutsActive = [self](const QStringList& names, bool active) {
        if (!self)
            return;
        QList<VLKeyboardShortcutName> shortcuts;
        for (const QString& name : names)
            shortcuts << VLKeyboardShortcutName{name};
        self->m_services->shortcuts->setShortcutsActive(shortcuts, active);
    };
    around.endOnboardingShortcutRehearsal = [self] {
        if (self)
            self->m_services->shortcuts->endOnboardingRehearsal();
    };
    around.recordingViewEnabled = [self] { return self && self->m_services->environment->recordingViewEnabled(); };
    around.lastDeeplinkActivation = [self]() -> std::optional<QDateTime> {
        if (!self || !self->m_services->links)
            return std::nullopt;
        return self->m_services->links->lastDeeplinkActivation();
    };
    s.windows = std::make_unique<ApplicationWindows>(*s.state, s.defaults, s.bus, ApplicationWindows::Views{},
                                                     std::move(around));

    DictationFailureNotifier::Hooks failureHooks;
    failureHooks.openSettings = [self] {
        if (self)
            self->m_services->windows->showSettingsWindow();
    };
    failureHooks.showInRecordingWindow = [self](const QString& reason) {
        if (!self)
            return;
        // The recording is over: its shortcuts go now, the window a little later.
        Services& services = *self->m_services;
        services.shortcuts->setShortcutsActive(
            {VLKeyboardShortcutName::cancelRecording, VLKeyboardShortcutName::actionSubmit}, false);
        services.windows->recording().showFailure(reason);
    };
    s.failureNotifier = std::make_unique<DictationFailureNotifier>(s.desktopNotifications, std::move(failureHooks));
}

} // namespace velm
