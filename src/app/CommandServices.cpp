/*
 * Joins the ways a user gives commands, hot keys and deep links, to the recording control and the
 * windows that carry them out. Adapters over the engine, modes, windows and clipboard are built
 * first, then the control, then the hot keys and links on top of it. Both entry points share one
 * set of window actions, so a command has the same effect from either. The callbacks capture
 * references to the other services, which therefore have to outlive this object. Signal
 * connections at the end keep the navigation keys and windows in step.
 */
#include "app/CommandServices.h"

#include "agent/AgentSessionManager.h"
#include "app/AudioServices.h"
#include "app/CoreServices.h"
#include "app/DebugWindowWiring.h"
#include "app/DictationServices.h"
#include "app/InputServices.h"
#include "app/ModeServices.h"
#include "app/ShellServices.h"
#include "app/ViewServices.h"
#include "app/VocabularyCaptureWiring.h"
#include "dictation/DictationEngine.h"
#include "dictation/TextInsertion.h"
#include "transcription/OpenAICompatibleClient.h"
#include "ui/agent/ChatSurface.h"
#include "ui/windows/FloatingPanel.h"
#include "util/CrashReporter.h"
#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"
#include "util/UserDefaults.h"

#include <memory>

namespace velm {

CommandServices::CommandServices(CoreServices& core, ModeServices& modes, InputServices& input, AudioServices& audio,
                                 ShellServices& shell, DictationServices& dictation, ViewServices& views)
{
    ApplicationWindows& windows = *views.windows;
    RecordingWindowPresenter& presenter = *views.recordingPresenter;
    engineControl = std::make_unique<EngineRecordingAdapter>(*dictation.engine);
    // Built from references, so every service named here must already exist; the optional
    // behaviour is added as callbacks below.
    ServiceRecordingEnvironment::Dependencies recordingDependencies{*audio.recorder,  *modes.modes,     *modes.models,
                                                                    *input.shortcuts, *input.clipboard, *core.state};
    recordingDependencies.accessibility = input.accessibility.get();
    // The field is read over the accessibility bus on the main thread: once
    // the stop's samples are on their way, not while it hands them over.
    // An upload's body is fed from the main thread too: the read waits for it.
    // What tells the target's window from another is taken at the stop key.
    recordingDependencies.prefetchPasteContext = [&insertion = *dictation.insertion, &engine = *dictation.engine,
                                                  &openAI = *dictation.openAI,
                                                  armed = std::make_shared<QMetaObject::Connection>()] {
        // The anchor comes first because the check below depends on what it finds.
        insertion.anchorPasteTarget();
        // An earlier stop whose samples were never sent leaves its connection waiting. Without
        // this, two such stops followed by one delivery would read the field twice. The handle
        // sits behind a shared pointer so that copies of this callback clear the same connection.
        QObject::disconnect(*armed);
        // Without an anchor a delayed read could not tell whether the user had moved to another
        // window, so the field is read at once and nothing is armed.
        if (!insertion.stopAnchorKnown()) {
            // Nothing to check a later read against: read at the stop key.
            insertion.prefetchPasteContext();
            return;
        }
        *armed = QObject::connect(
            &engine, &DictationEngine::samplesSentToEngine, &insertion,
            [&insertion, &openAI] {
                // Samples being sent does not mean the upload is over. If one is running, the read
                // is queued for its end; with no upload, for example when another engine
                // transcribes, it happens right away.
                if (openAI.isUploadingAudio())
                    openAI.whenAudioUploaded([&insertion] { insertion.readPendingPasteContext(); });
                else
                    insertion.readPendingPasteContext();
            },
            Qt::SingleShotConnection);
    };
    recordingDependencies.presentRecordingView = [&windows] { windows.presentRecordingView(); };
    recordingDependencies.closeRecordingWindow = [&windows] { windows.closeRecordingWindow(); };
    recordingDependencies.setModeChangeShown = [&presenter](bool shown) { presenter.setModeChangeShown(shown); };
    recordingDependencies.showRecorderPill = [&pill = *views.recorderPill] { pill.show(); };
    // The reason is handed through unchanged to the vocabulary capture.
    recordingDependencies.endVocabularySession = [&capture = *dictation.vocabularyCapture](const QString& reason) {
        capture.end(reason);
    };
    environment = std::make_unique<ServiceRecordingEnvironment>(std::move(recordingDependencies));
    // Readiness takes both the engine adapter and the environment, and the control and the mode
    // follower take readiness, which fixes the order of these lines.
    readiness = std::make_unique<ModelReadiness>(engineControl.get(), *environment);
    modeFollower = std::make_unique<ActiveModeFollower>(ActiveModeFollower::Dependencies{*engineControl, *readiness});
    control = std::make_unique<RecordingControl>(engineControl.get(), *core.state, *environment, *readiness, core.bus);
    fileTranscription = std::make_unique<FileTranscription>(*dictation.engine, *readiness, presenter, windows,
                                                            *input.shortcuts, views.filePicker);

    // Passed to the hot-key environment and again to the link environment further down, so it must
    // not be moved into the first. Closing the recording window goes through the presenter here,
    // while the recording environment above closes it through the application windows.
    ShellDependencies shellDependencies;
    shellDependencies.setModeChangeShown = [&presenter](bool shown) { presenter.setModeChangeShown(shown); };
    shellDependencies.closeRecordingWindow = [&presenter] { presenter.closeRecordingWindow(); };
    shellDependencies.refreshMenus = [&shell] { shell.refreshMenus(); };
    shellDependencies.showSettingsWindow = [&windows] { windows.showSettingsWindow(); };
    // Binds to the object itself, so the file transcription has to be created before this line.
    shellDependencies.transcribeFile = [&files = *fileTranscription](QString path) {
        return files.transcribe(std::move(path));
    };
    shortcutRegistry = std::make_unique<ShortcutManagerRegistry>(*input.shortcuts);
    hotKeyRecording = std::make_unique<RecordingControlHotKeys>(*control, engineControl.get());
    hotKeyEnvironment = std::make_unique<ServiceHotKeyEnvironment>(*modes.modes, shellDependencies);
    // The windows are given as functions and looked up on each call, since the recording window
    // and its chat surface can change or be absent after start-up.
    hotKeyEnvironment->setAgentWindows({&views.agents->manager(),
                                        [&windows]() -> QWidget* { return windows.recording().window(); },
                                        [&windows]() -> QWidget* {
                                            // No chat surface gives a null window, not a stale
                                            // pointer.
                                            ChatSurface* surface = windows.recording().chatSurface();
                                            return surface ? &surface->window() : nullptr;
                                        }});
    hotKeys = std::make_unique<HotKeyHandlers>(*shortcutRegistry, *hotKeyRecording, *hotKeyEnvironment, *core.state,
                                               core.bus, hotKeyClock);
    linkEnvironment = std::make_unique<ServiceDeepLinkEnvironment>(*control, *modes.modes, shellDependencies);
    // The links take the session manager while the recording environment takes the whole agents
    // object; the two calls are not interchangeable.
    linkEnvironment->setAgentCompanion(&views.agents->manager());
    environment->setAgentCompanion(views.agents.get());
    links =
        std::make_unique<DeepLinkHandler>(*linkEnvironment, *core.state, DeepLinkHandler::defaultAgentExchangeFolder());
    // Registration waits until the agent windows are set and the link handler exists, so a key
    // handled from here on finds its environment complete.
    hotKeys->registerShortcutHandlers();
    // Recovery works on the same engine adapter as the control and closes the window through the
    // presenter, without passing through the recording control.
    recovery = std::make_unique<ExceptionRecovery>(engineControl.get(), core.bus, crashReporter(),
                                                   [&presenter] { presenter.closeRecordingWindow(); });

    // The presenter's mode switcher hands the navigation keys back to the
    // hot keys; a link's arrival keeps the windows from reopening the settings.
    QObject::connect(&presenter, &RecordingWindowPresenter::navigationShortcutsNeedUpdate, hotKeys.get(),
                     &HotKeyHandlers::updateNavigationShortcuts);
    // The presenter, the agent host and the session manager all lead to the same update. The hot
    // keys are the receiver, so these connections end when they are destroyed.
    QObject::connect(&views.agents->host(), &ApplicationAgentHost::navigationShortcutsNeedUpdate, hotKeys.get(),
                     &HotKeyHandlers::updateNavigationShortcuts);
    // A draft that turns sendable (or blank) switches the submit key.
    QObject::connect(&views.agents->manager(), &AgentSessionManager::stateChanged, hotKeys.get(),
                     &HotKeyHandlers::updateNavigationShortcuts);
    // Ordinary links and agent links are separate signals, so the windows can react differently to
    // each.
    QObject::connect(links.get(), &DeepLinkHandler::linkActivated, &windows, &ApplicationWindows::linkActivated);
    QObject::connect(links.get(), &DeepLinkHandler::agentLinkActivated, &windows,
                     &ApplicationWindows::agentLinkActivated);
    // Two conditions are supplied: whether the developer tools are built in, fixed for the run,
    // and the user's setting, read whenever the function is called so that a change needs no
    // restart.
    links->acceptDebugWindowLink(developerToolsBuilt(), [&defaults = core.defaults] {
        return defaults.boolValue(QLatin1String(DeepLinkHandler::kDeveloperToolsEnabledKey));
    });
    // The request is only posted on the bus, so the link handler needs no reference to the debug
    // window. The handler is both sender and context, so the connection ends with it.
    QObject::connect(links.get(), &DeepLinkHandler::debugWindowRequested, links.get(),
                     [&bus = core.bus] { bus.post(QString(notifications::openDebugWindow)); });
}

CommandServices::~CommandServices() = default;

} // namespace velm
