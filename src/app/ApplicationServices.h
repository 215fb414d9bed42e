/*
 * Holds the application's long-lived objects in one struct, whose declaration order is its main
 * rule. Members held by value are constructed together with the struct, from top to bottom;
 * members held by unique_ptr start out null and get their object by a later assignment.
 * Destruction runs from the bottom up for both kinds, whatever order the pointers were filled in.
 * A new member therefore belongs below everything it refers to and above everything that refers to
 * it. Two free helpers for headers and recording sessions are declared after the struct.
 */
#pragma once

// The objects the composition root owns. Included only by the delegate's
// own source files.

#include "accessibility/AxManager.h"
#include "app/AccessibilityScreenContext.h"
#include "app/AccountUserInfo.h"
#include "app/ApplicationDelegate.h"
#include "app/ApplicationState.h"
#include "app/ApplicationWindows.h"
#include "app/ClipboardPasteAdapter.h"
#include "app/DeepLinkHandler.h"
#include "app/DictationAdapters.h"
#include "app/DictationCompletion.h"
#include "app/DictationFailureNotifier.h"
#include "app/EngineRecordingAdapter.h"
#include "app/ExceptionRecovery.h"
#include "app/HotKeyHandlers.h"
#include "app/LanguageModelStage.h"
#include "app/LaunchOnLogin.h"
#include "app/ModeScriptRunner.h"
#include "app/ModelReadiness.h"
#include "app/PulseRecorderDevices.h"
#include "app/RecorderAdapters.h"
#include "app/RecordingControl.h"
#include "app/RecordingControlHotKeys.h"
#include "app/ServiceCompletionEnvironment.h"
#include "app/ServiceRecordingEnvironment.h"
#include "app/ServiceShellEnvironments.h"
#include "app/ShortcutManagerRegistry.h"
#include "app/TextInsertion.h"
#include "app/TranscribeFilePicker.h"
#include "audio/MediaRemote.h"
#include "audio/MonitorSystemAudioHub.h"
#include "audio/Recorder.h"
#include "audio/SafeAudioManager.h"
#include "audio/SoundEffectManager.h"
#include "catalog/ModelManager.h"
#include "cloud/APIManager.h"
#include "cloud/AccountManager.h"
#include "cloud/CalendarService.h"
#include "cloud/ClipboardManager.h"
#include "cloud/FilesyncManager.h"
#include "cloud/FilesyncService.h"
#include "cloud/MessageBoxConflictPrompt.h"
#include "cloud/Vault.h"
#include "database/DatabaseManager.h"
#include "database/RecordingFolderSync.h"
#include "database/RecordingMaintenance.h"
#include "database/RecordingRepository.h"
#include "database/RecordingRetention.h"
#include "dictation/CloudDictationStreams.h"
#include "dictation/DetectorVoiceActivityFactory.h"
#include "dictation/DictationEngine.h"
#include "dictation/InputPasteKeys.h"
#include "dictation/RecorderDictationAdapter.h"
#include "dictation/ResultPaster.h"
#include "dictation/TranscriptionRun.h"
#include "dictation/VoiceModelChoice.h"
#include "dictation/WhisperVoiceModelBackend.h"
#include "history/HistoryManager.h"
#include "history/MetaJsonFolderReader.h"
#include "history/RecordingMetadataWriter.h"
#include "history/RecordingSession.h"
#include "history/RecordingSessionRegistry.h"
#include "input/CommandKeystrokes.h"
#include "input/KeyboardLayoutManager.h"
#include "input/PasteConfirmation.h"
#include "input/PasteboardItems.h"
#include "input/PasteboardManager.h"
#include "input/ShortcutManager.h"
#include "input/TextTyper.h"
#include "modes/ModeManager.h"
#include "modes/SettingsManager.h"
#include "platform/DataFolderPermissionRecovery.h"
#include "platform/linux/AccountsServiceUserCard.h"
#include "platform/linux/AtspiFocusedElementReader.h"
#include "platform/linux/DBusDesktopNotifications.h"
#include "platform/linux/DBusPowerInhibitor.h"
#include "platform/linux/DbusAccessibilityStatus.h"
#include "platform/linux/EwmhFrontmostApplication.h"
#include "platform/linux/KeychainSecureStore.h"
#include "platform/linux/MprisMediaRemoteAdapter.h"
#include "platform/linux/PortalColorScheme.h"
#include "platform/linux/PulseAudioCapture.h"
#include "platform/linux/PulseAudioDeviceList.h"
#include "platform/linux/QtClipboardPasteboard.h"
#include "platform/linux/UnavailablePrivacyPermissions.h"
#include "platform/linux/X11ActiveWindow.h"
#include "platform/linux/X11GlobalHotKeys.h"
#include "platform/linux/X11GlobalKeyMonitor.h"
#include "platform/linux/X11UserActivity.h"
#include "platform/linux/XTestKeyOutput.h"
#include "platform/linux/XkbKeyboardLayout.h"
#include "processing/CloudChatServices.h"
#include "processing/CloudState.h"
#include "processing/PromptRenderer.h"
#include "processing/RunnerLeaseManager.h"
#include "processing/VelmoLLM.h"
#include "shell/AppearanceService.h"
#include "shell/DeviceIdentifier.h"
#include "shell/DictationSleepGuard.h"
#include "shell/QtStatusTrayView.h"
#include "shell/ScreenWakeManager.h"
#include "shell/StatusItemManager.h"
#include "shell/StatusMenuModel.h"
#include "shell/StatusMenuSources.h"
#include "shell/UpdaterManager.h"
#include "transcription/DeepgramWebSocketManager.h"
#include "transcription/ElevenLabsWebSocketManager.h"
#include "transcription/K4Cloud.h"
#include "transcription/OpenAICompatibleClient.h"
#include "transcription/VelmovocabAudioRunner.h"
#include "transcription/VelmovocabModelSource.h"
#include "transcription/VoiceModelStage.h"
#include "util/AppFolders.h"
#include "app/WarningWiring.h"
#include "util/NotificationCenter.h"
#include "util/UserDefaults.h"
#include "util/http/HttpClient.h"

#include <QNetworkAccessManager>

#include <optional>

namespace velm {

/// Every object the application holds, in construction order (destroyed in
/// reverse, so each service outlives the ones that use it).
struct ApplicationDelegate::Services {
    // Settings, folders and the bus.
    UserDefaults defaults{std::make_unique<SettingsFileDefaultsBackend>()};
    // A reference, not an owned object: destroying the struct leaves the centre in place, so a
    // subscription made through it does not end just because this member goes.
    NotificationCenter& bus = NotificationCenter::defaultCenter();
    // Initialised from defaults, as deviceIdentifier is further down, so both must stay below it.
    // Moved above it, they would receive a reference to an object whose constructor has not run.
    AppFolders folders{defaults};
    KeychainSecureStore secureStore;
    HttpClient http;
    // Held by value, so no QObject parent may be set that would delete it. It belongs to the
    // thread that constructs the struct and must be used from there.
    QNetworkAccessManager network;
    DeviceIdentifier deviceIdentifier{defaults};
    // Null until assigned, like every unique_ptr here, so code that runs during setup must not
    // reach for a pointer that is filled later. The order of assignment does not change the
    // teardown: even if api were assigned after vault, vault would still be destroyed first.
    std::unique_ptr<APIManager> api;
    // The account: its key and organisation policy (vault), its API keys and
    // the regional speech service.
    std::unique_ptr<Vault> vault;
    // Assigning a new object to a pointer like this one destroys the old object on the spot.
    // Anything that kept a reference or raw pointer to the old one would then dangle, so replacing
    // a service means rebuilding its users too.
    std::unique_ptr<AccountManager> account;
    std::unique_ptr<K4Cloud> k4;
    // File sync of the settings, mode and model files (off unless switched on).
    std::unique_ptr<FilesyncService> filesyncService;
    // Stands between the two file sync pointers on purpose of lifetime: it exists before either is
    // filled, and it goes after filesync but before filesyncService.
    MessageBoxConflictPrompt filesyncConflictPrompt;
    std::unique_ptr<FilesyncManager> filesync;
    PortalColorScheme colorScheme;
    UnavailablePrivacyPermissions privacy;
    MessageBoxDataFolderAlertPresenter dataFolderAlert;
    // Declared below the alert presenter, so the presenter is still there while the recovery
    // object is destroyed.
    std::unique_ptr<DataFolderPermissionRecovery> dataFolderRecovery;
    std::unique_ptr<AppearanceService> appearance;

    // Catalogue, settings, modes.
    std::unique_ptr<ModelManager> models;
    // Settings and modes come after the catalogue and are destroyed before it, modes first, then
    // settings, then models.
    std::unique_ptr<SettingsManager> settings;
    std::unique_ptr<ModeManager> modes;

    // Recordings: database, sessions, history.
    std::unique_ptr<DatabaseManager> database;
    // Goes before the database above it, and the sessions, history, folder sync, retention and
    // maintenance below go before both. Moving the database further down would close it under
    // objects that are still alive.
    std::unique_ptr<RecordingRepository> repository;
    RecordingMetadataWriter metadataWriter;
    MetaJsonFolderReader folderReader;
    std::unique_ptr<RecordingSessionRegistry> sessions;
    std::unique_ptr<HistoryManager> history;
    std::unique_ptr<RecordingFolderSync> folderSync;
    std::unique_ptr<RecordingRetention> retention;
    std::unique_ptr<RecordingMaintenance> maintenance;
    std::unique_ptr<ApplicationState> state;

    // Calendar of the meeting features.
    std::unique_ptr<CalendarStore> calendarStore;
    std::unique_ptr<CalendarService> calendar;

    // Desktop input and accessibility.
    XkbKeyboardLayout keyboardLayout;
    // Filled after the layout object above it, which already exists as a value. The cache below is
    // destroyed first, then this, then the layout.
    std::unique_ptr<KeyboardLayoutManager> keyboard;
    std::unique_ptr<KeyboardLayoutCache> keyboardCache;
    X11GlobalHotKeys globalHotKeys;
    X11GlobalKeyMonitor keyMonitor;
    // Destroyed before the hot key and key monitor objects above it, so what it does with them in
    // its destructor would still reach live objects.
    std::unique_ptr<ShortcutManager> shortcuts;
    XTestKeyOutput keyOutput;
    X11ActiveWindow activeWindow;
    X11UserActivity userActivity;
    EwmhFrontmostApplication frontmost;
    std::unique_ptr<AtspiFocusedElementReader> focusedElements;
    DbusAccessibilityStatus accessibilityStatus;
    std::unique_ptr<AxManager> accessibility;

    // Clipboard and paste.
    QtClipboardPasteboard pasteboard;
    // Above the clipboard and paste objects, which makes it outlast them all: the group ends with
    // paster destroyed first and pasteboard last.
    std::unique_ptr<ClipboardOwnWrites> ownWrites;
    std::unique_ptr<ClipboardManager> clipboard;
    std::unique_ptr<CommandKeystrokes> keystrokes;
    std::unique_ptr<PasteboardManager> pasteboardManager;
    std::unique_ptr<TextTyper> typer;
    // A value among pointers: it is ready as soon as the struct is, before any of the objects
    // around it has been assigned.
    ChromiumStyleProbe chromiumProbe;
    std::unique_ptr<PasteConfirmation> pasteConfirmation;
    std::unique_ptr<InputPasteKeys> pasteKeys;
    std::unique_ptr<ClipboardPasteAdapter> pasteClipboard;
    std::unique_ptr<ResultPaster> paster;

    // Audio: devices, sounds, other media.
    std::unique_ptr<MprisMediaRemoteAdapter> mediaAdapter;
    std::unique_ptr<MediaRemote> media;
    std::unique_ptr<SoundEffectManager> sounds;
    std::unique_ptr<WarningWiring> warnings; ///< After the sounds: its alert plays through theirs.
    std::unique_ptr<PulseAudioDeviceList> deviceList;
    std::unique_ptr<PulseRecorderDevices> devices;
    // The device list and devices above outlive it, while the recorder at the end of this group is
    // destroyed before it.
    std::unique_ptr<SafeAudioManager> audio;
    std::unique_ptr<MonitorSystemAudioHub> systemAudio;
    std::unique_ptr<HistoryRecorderSessions> recorderSessions;
    std::unique_ptr<ModeRecorderSource> recorderModes;
    std::unique_ptr<StateRecorderAdapter> recorderState;
    // The display stays awake while a dictation records.
    DBusPowerInhibitor powerInhibitor;
    std::unique_ptr<ScreenWakeManager> wake;
    // Goes before wake, and both go before the power inhibitor, which is therefore still usable
    // while they are torn down. The recorder below is destroyed earlier than all three.
    std::unique_ptr<DictationSleepGuard> sleepGuard;
    std::unique_ptr<Recorder> recorder;

    // Tray and updates.
    std::unique_ptr<UpdaterManager> updater;
    std::unique_ptr<ModeManagerMenuModes> menuModes;
    std::unique_ptr<StatusMenuModel> menuModel;
    std::unique_ptr<QtStatusTrayView> trayView;
    // Last of its group, so teardown takes the tray first, then its view, the menu model, the menu
    // modes and the updater.
    std::unique_ptr<StatusItemManager> tray;

    // Vocabulary audio runner.
    std::unique_ptr<CatalogVelmovocabModelSource> vocabularyModels;
    // Destroyed before the model source above it.
    std::unique_ptr<VelmovocabAudioRunner> vocabularyRunner;

    // Language models.
    std::unique_ptr<ModeManagerActiveModeSource> chatModes;
    std::unique_ptr<CloudState> cloudChat;
    VelmoLLM localLanguageModel;

    // Dictation.
    RunnerLeaseManager leases;
    // Exists from the struct's construction, so objects assigned later can refer to it right away,
    // and it outlasts the dictation objects declared below.
    SystemDictationClock clock;
    std::unique_ptr<RecorderDictationAdapter> dictationRecorder;
    std::unique_ptr<ModeDictationSource> dictationModes;
    std::unique_ptr<WhisperVoiceModelBackend> voiceModels;
    DetectorVoiceActivityFactory voiceActivity;
    std::unique_ptr<OpenAICompatibleClient> openAI;
    DeepgramWebSocketManager deepgramSocket;
    // A separate object from deepgramSocket, so the two can be used side by side without sharing
    // one instance.
    DeepgramWebSocketManager deepgramSystemSocket;
    ElevenLabsWebSocketManager scribeSocket;
    // Assigned later than the three sockets above, which are values, and destroyed before them.
    std::unique_ptr<CloudDictationStreams> cloudStreams;
    std::unique_ptr<CloudVoiceEngines> cloudEngines;
    UnavailableLocalEngines localEngines;
    std::unique_ptr<VoiceModelStage> stage;
    /// The prompt context of a dictation: the screen, and the clipboard and
    /// selection recording control captured at its start.
    std::unique_ptr<AccessibilityScreenContext> screenContext;
    AccountsServiceUserCard userCard;
    std::unique_ptr<AccountUserInfo> userInfo;
    std::unique_ptr<PromptRenderer> prompts;
    std::unique_ptr<DictationRunServices> runServices;
    // One object held by value above choice, run and engine, so a reference to it given to any of
    // them stays valid for their whole life. Its address does not change, since the struct cannot
    // be copied or moved by assignment.
    RecordingRunState runState;
    std::unique_ptr<VoiceModelChoice> choice;
    std::unique_ptr<TranscriptionRun> run;
    // Destroyed before the run, the choice and the stage above it, so the engine goes while the
    // parts declared for a dictation still exist.
    std::unique_ptr<DictationEngine> engine;

    // The end of a dictation: language-model stage, completion, insertion.
    std::unique_ptr<ServiceCompletionEnvironment> completionEnvironment;
    ModeScriptRunner scripts;
    std::unique_ptr<TextInsertion> insertion;
    // Outlived by its environment, the script runner and the insertion, and outlives
    // languageModelStage, which is declared after it.
    std::unique_ptr<DictationCompletion> completion;
    std::unique_ptr<LanguageModelStage> languageModelStage;

    // Recording control, hot keys, links and recovery.
    std::unique_ptr<EngineRecordingAdapter> engineControl;
    std::unique_ptr<ServiceRecordingEnvironment> environment;
    std::unique_ptr<ModelReadiness> readiness;
    // Sits in the middle of its group: the engine control, environment and readiness above outlive
    // it, and the hot key and link objects below are destroyed before it, so during teardown they
    // go while it is still there.
    std::unique_ptr<RecordingControl> control;
    std::unique_ptr<ShortcutManagerRegistry> shortcutRegistry;
    std::unique_ptr<RecordingControlHotKeys> hotKeyRecording;
    SystemHotKeyClock hotKeyClock;
    std::unique_ptr<ServiceHotKeyEnvironment> hotKeyEnvironment;
    std::unique_ptr<HotKeyHandlers> hotKeys;
    std::unique_ptr<ServiceDeepLinkEnvironment> linkEnvironment;
    std::unique_ptr<DeepLinkHandler> links;
    // Destroyed before the links, hot keys and recording control above it.
    std::unique_ptr<ExceptionRecovery> recovery;

    // File transcription.
    std::unique_ptr<TranscribeFilePicker> filePicker;

    // The application's own windows.
    std::unique_ptr<ApplicationWindows> windows;
    // A dictation that produced no text is told to the user.
    DBusDesktopNotifications desktopNotifications;
    // The last pointer in the struct and so the first service destroyed; only the saved display
    // state below goes earlier. Everything above, including the notifications object, is still
    // alive at that point.
    std::unique_ptr<DictationFailureNotifier> failureNotifier;

    /// The display state saved while the mode switcher is open.
    std::optional<std::optional<ApplicationState::DisplayState>> displayStateBeforeModeSwitch;
};

/// Product API headers in the HTTP layer's form.
HttpHeaders toHttpHeaders(const APIManager::Headers& headers);
/// A recording session whose metadata is filled from the active mode.
std::shared_ptr<RecordingSession> makeRecordingSession(ApplicationDelegate::Services& services,
                                                       RecordingSession::Kind kind, RecordingSession::Source source);

} // namespace velm
