// The notifications the root connects to the services and presenters that handle them.
#include "app/ApplicationDelegate.h"

#include "app/ApplicationEntry.h"
#include "app/ApplicationLifecycle.h"
#include "app/AudioServices.h"
#include "app/CommandServices.h"
#include "app/CoreServices.h"
#include "app/DictationServices.h"
#include "app/HistoryServices.h"
#include "app/InputServices.h"
#include "app/ModeServices.h"
#include "app/ShellServices.h"
#include "app/ViewServices.h"
#include "audio/Recorder.h"
#include "catalog/VocabularyModelDownload.h"
#include "dictation/DictationCompletion.h"
#include "dictation/DictationEngine.h"
#include "dictation/RecorderDictationAdapter.h"
#include "history/RecordingSession.h"
#include "history/RecordingSessionRegistry.h"
#include "util/Logger.h"
#include "util/MainThread.h"
#include "util/NotificationNames.h"

#include <QPointer>

namespace velm {

// Connects the bus notifications to the presenters and services that act on them, and holds the
// delegate's own handlers for links, mode changes and the end of the process. Registration comes
// late in the launch, after the dictation is built, because it dereferences the view, command and
// completion objects at once. A dictation still open at the end is closed in one of two ways: a
// coroutine that waits for the recorder, or a direct call for when no event loop will run again.
void ApplicationDelegate::registerObservers()
{
    NotificationCenter& bus = m_core->bus;
    // Registers each handler with the delegate as its observer.
    const auto observe = [this, &bus](QLatin1StringView name, std::function<void(const Notification&)> handler) {
        bus.addObserver(QString(name), this, std::move(handler));
    };
    // The handlers keep these references, not the owning pointers, so the objects must not be
    // replaced after registration.
    ShellServices& shell = *m_shell;
    RecordingWindowPresenter& presenter = *m_views->recordingPresenter;
    ApplicationWindows& windows = *m_views->windows;
    for (QLatin1StringView name :
         {notifications::inputAudioDeviceUpdated, notifications::availableInputAudioDevicesUpdated,
          notifications::modeStateUpdated, notifications::modesUpdated, notifications::settingsUpdated})
        observe(name, [&shell](const Notification&) { shell.refreshMenus(); });
    // Toggle, stop, cancel, continue and initialise are observed by recording control itself.
    observe(notifications::modeActiveUpdate, [this](const Notification&) { activeModeDidChange(); });
    // A second observer of the same notification: the delegate's handler above and the mode
    // follower both react to a change of mode.
    observe(notifications::modeActiveUpdate,
            [&follower = *m_commands->modeFollower](const Notification&) { follower.activeModeChanged(); });
    observe(notifications::startTranscribeFromFile,
            [&files = *m_commands->fileTranscription](const Notification& note) { files.start(note.object); });
    observe(notifications::setModeChangeShown, [&presenter](const Notification& note) {
        // Only a real bool counts. QVariant would also convert the number 1 or the text "true" to
        // true, but with the type check both give false here.
        const bool shown = note.object.typeId() == QMetaType::Bool && note.object.toBool();
        presenter.setModeChangeShown(shown);
    });
    // A reporter already started keeps running until the process ends.
    observe(notifications::toggleErrorTracking, [this](const Notification&) { startCrashReporterIfEnabled(); });
    observe(notifications::toggleIsMinimized, [&presenter](const Notification&) { presenter.toggleMinimized(); });
    observe(notifications::setRecordingWindowType,
            [&presenter](const Notification& note) { presenter.applyRecordingWindowType(note.object); });
    observe(notifications::closeRecordingWindow,
            [&presenter](const Notification&) { presenter.closeRecordingWindow(); });
    observe(notifications::openSettingsWindow, [&windows](const Notification&) { windows.showSettingsWindow(); });
    observe(notifications::openDebugWindow, [&windows](const Notification&) { windows.openDebugWindow(); });
    observe(notifications::showRecordingView, [&windows](const Notification&) { windows.presentRecordingView(); });
    observe(notifications::dismissAgentWindows, [&windows](const Notification&) { windows.dismissAgentWindows(); });
    observe(notifications::openHistoryWindow,
            [&completion = *m_dictation->completion](const Notification&) { completion.openHistory(); });
}

// Serves links from later processes through the single-instance signal as well. The command group
// is built during the launch, so before that a link is refused, not queued.
void ApplicationDelegate::openLink(const QString& link, qint64 startedAtMs)
{
    // A link queued before the socket closed must not start work the quit
    // would tear down under it.
    if (m_context.lifecycle.isQuitting() || !m_commands) {
        logMessage("Link refused: the application is quitting");
        return;
    }
    // Noted before the link is opened, with the same start time handed to both calls.
    noteShortcutCommand(m_input->sessionInput, link, startedAtMs);
    m_commands->links->openUrl(link, startedAtMs);
}

void ApplicationDelegate::activeModeDidChange()
{
    QPointer<StatusItemManager> tray(m_shell->tray.get());
    // The refresh is posted and may run after the shell group is gone. The lambda holds the shell
    // by plain reference, so the tray, which that group owns, serves as the sign that it still
    // exists.
    postToMain([tray, &shell = *m_shell] {
        if (tray)
            shell.refreshMenus();
    });
    // The notification's payload is not used: the mode is read afresh, and its voice model and
    // language decide about the vocabulary model.
    const Mode mode = m_modes->modes->activeMode();
    downloadVocabularyModelIfNeeded(*m_modes->models, mode.voiceModelID, mode.language);
}

// The state is read once at the start. While recording, the recorder is stopped and awaited, then
// the session is marked; while processing, the session is only marked; in other states nothing
// happens.
QCoro::Task<void> ApplicationDelegate::finishDictationForQuit()
{
    if (!m_dictation)
        co_return;
    const RecordingState state = m_dictation->engine->currentState();
    if (state != RecordingState::recording && state != RecordingState::processing)
        co_return;
    // Taken before the wait below, and shared ownership keeps the session alive through it even if
    // the registry lets go of it.
    const std::shared_ptr<RecordingSession> session = m_history->sessions->dictation();
    if (state == RecordingState::recording) {
        // The audio so far stays in the recording's folder; nothing is transcribed.
        logMessage("Quitting during a dictation: the recording is closed");
        auto stopping = m_dictation->recorder->stopRecording();
        // The session is marked only after the recorder has finished stopping.
        co_await std::move(stopping);
    }
    // Its text will not come in this run: the record keeps the audio's length
    // and says it was not transcribed, and the history offers to do it.
    if (session)
        session->keepUntranscribed();
}

// Not a coroutine, since nothing would resume it. A dictation in processing is left alone here,
// unlike in the orderly quit.
void ApplicationDelegate::finishDictationAtOnce()
{
    if (!m_dictation || m_dictation->engine->currentState() != RecordingState::recording)
        return;
    logMessage("Ending during a dictation: the recording is closed at once");
    // Goes straight to the recorder, not through the dictation adapter, with a limit of 3000 ms.
    m_audio->recorder->closeAtOnce(kCloseAtOnceLimit);
}

} // namespace velm
