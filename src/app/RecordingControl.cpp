/*
 * Dictation commands arrive as notifications or direct calls and are turned into engine calls,
 * shortcut switches and window changes. A start runs from toggleRecording() through the choice of
 * mode to beginRecording(), which launches startDictation() and, inside it, runEngineStart() as
 * tasks that nobody waits for. A stop requested while the engine is starting is kept as a flag on
 * the engine and carried out after the start. Work posted to the main thread runs in later turns
 * of the event loop and guards its target with a QPointer, as the object may be gone by then.
 */
#include "app/RecordingControl.h"

#include "app/ModelReadiness.h"
#include "app/RecordingEngine.h"
#include "app/RecordingEnvironment.h"
#include "dictation/ApplicationState.h"
#include "util/Error.h"
#include "util/Logger.h"
#include "util/MainThread.h"
#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QPointer>
#include <QUrl>

namespace velm {

namespace {

using DisplayState = ApplicationState::DisplayState;

// A finished dictation counts as idle too: from complete, a toggle starts the next one without
// passing through ready.
bool isStartable(RecordingState state)
{
    return state == RecordingState::ready || state == RecordingState::complete;
}

bool isRealtimePreloaded(const QString& voiceModelID)
{
    static const QStringList kRealtimeModels{
        QStringLiteral("vl-elevenlabs-scribe"), QStringLiteral("vl-deepgram-nova-2"),
        QStringLiteral("vl-deepgram-nova-2-medical"), QStringLiteral("vl-deepgram-nova-3")};
    return kRealtimeModels.contains(voiceModelID);
}

QString shortcutName(const char* name)
{
    return QString::fromLatin1(name);
}

} // namespace

// The engine may be null. Toggling, cancelling and beginning then return at once.
RecordingControl::RecordingControl(RecordingEngine* engine, ApplicationState& state, RecordingEnvironment& environment,
                                   ModelReadiness& readiness, NotificationCenter& bus, QObject* parent)
    : QObject(parent), m_engine(engine), m_state(state), m_environment(environment), m_readiness(readiness), m_bus(bus)
{
    const auto toggle = [this](const Notification&) { toggleRecording(); };
    bus.addObserver(QString(notifications::toggleRecording), this, toggle);
    bus.addObserver(QString(notifications::stopRecording), this, toggle);
    bus.addObserver(QString(notifications::cancelRecording), this, [this](const Notification&) { cancelRecording(); });
    bus.addObserver(QString(notifications::continueRecording), this,
                    [this](const Notification&) { continueRecording(); });
    // This goes straight to beginRecording() and so skips the microphone and mode steps of
    // toggleRecording().
    bus.addObserver(QString(notifications::initializeRecording), this,
                    [this](const Notification&) { beginRecording(); });
}

QCoro::Task<void> RecordingControl::toggleRecording()
{
    if (!m_engine)
        co_return;
    if (m_engine->isStartingRecording()) {
        // The start finishes first and then stops itself.
        m_engine->setStopRequestedDuringStart(true);
        co_return;
    }
    const RecordingState state = m_engine->currentState();
    // A start is already under way, so the press is dropped. beginRecording() sets this state when
    // the recording view is enabled.
    if (state == RecordingState::initializing)
        co_return;
    const qint64 startedAt = QDateTime::currentMSecsSinceEpoch();
    if (isStartable(state)) {
        // A granted permission is remembered for the life of this object, so later starts do not
        // ask the environment again. Without permission the start still goes on, only without this
        // early microphone start.
        if (m_microphoneAccessGranted || m_environment.isMicrophoneAuthorized()) {
            m_microphoneAccessGranted = true;
            m_environment.startMicrophone(false);
        }
        // A mode picked by its own shortcut must win, so the frontmost application is not
        // consulted then.
        if (m_state.recordingActiveType != ApplicationState::RecordingType::modeShortcut)
            co_await applyModeForFrontmostApplication();
    }
    logDebug("Active application check took: " + QString::number(QDateTime::currentMSecsSinceEpoch() - startedAt) +
             "ms");
    if (isStartable(state))
        beginRecording();
    else if (state == RecordingState::recording)
        co_await stopDictation();
}

QCoro::Task<void> RecordingControl::stopDictation()
{
    // Requested before the engine stop is awaited, so it does not have to wait for the stop to
    // finish.
    m_environment.prefetchPasteContext();
    // With the recording view enabled the cancel shortcut stays active after the stop. The submit
    // shortcut is switched off in both cases.
    if (!m_environment.recordingViewEnabled())
        m_environment.setShortcutActive(shortcutName(kCancelShortcut), false);
    m_environment.setShortcutActive(shortcutName(kSubmitShortcut), false);
    if (m_state.displayState() == DisplayState::cancelRecording) {
        QPointer<ApplicationState> state(&m_state);
        postToMain([state] {
            if (state)
                state->setDisplayState(std::nullopt);
        });
    }
    co_await m_engine->stopRecording(QString());
}

QCoro::Task<void> RecordingControl::startRecordingIfIdle()
{
    // The checks keep the toggle from doing the opposite: while recording it would stop, and
    // during a start it would request a stop.
    if (m_engine && isStartable(m_engine->currentState()) && !m_engine->isStartingRecording())
        co_await toggleRecording();
}

QCoro::Task<void> RecordingControl::stopRecordingIfActive()
{
    // A running start counts as active. The toggle then only leaves a stop request, which
    // runEngineStart() picks up.
    if (m_engine && (m_engine->isStartingRecording() || m_engine->currentState() == RecordingState::recording))
        co_await toggleRecording();
}

void RecordingControl::cancelRecording()
{
    if (!m_engine)
        return;
    // One cancel undoes one layer. With a pending agent send and the mode change view open, the
    // first cancel closes that view, the next one cancels the send, and the dictation is not
    // touched by either.
    if (m_state.isModeChangeShown() && m_state.displayState() == DisplayState::agentPendingSend) {
        QPointer<RecordingControl> self(this);
        postToMain([self] {
            if (self)
                self->m_environment.setModeChangeShown(false);
        });
        return;
    }
    if (m_state.displayState() == DisplayState::agentPendingSend) {
        m_environment.cancelAgentSend();
        return;
    }
    m_bus.post(QString(notifications::showAuxPanel), false);
    // Forgets how this dictation was started, so the next toggle looks at the frontmost
    // application again.
    m_state.recordingActiveType.reset();
    QPointer<RecordingControl> self(this);
    postToMain([self] {
        if (self)
            self->finishCancel();
    });
}

void RecordingControl::finishCancel()
{
    // Asks only once: a second cancel finds the prompt already shown, skips this block and really
    // cancels.
    if (m_engine->currentState() == RecordingState::recording && m_engine->isLongRecording() &&
        m_state.displayState() != DisplayState::cancelRecording) {
        // A long recording is not thrown away on one key press: ask first.
        m_state.setDisplayState(DisplayState::cancelRecording);
        // The submit shortcut is active only while the prompt is up. Stopping, continuing,
        // cancelling and a new start each switch it off.
        m_environment.setShortcutActive(shortcutName(kSubmitShortcut), true);
        return;
    }
    // This reads the application state's copy, not the engine's state as above. In the pill form,
    // a dictation being processed or printed runs to its end.
    const RecordingState mirrored = m_state.recordingState();
    if ((mirrored == RecordingState::processing || mirrored == RecordingState::printing) && m_state.isMinimized()) {
        logMessage("Minimized and processing, not allowing cancellation");
        return;
    }
    m_environment.setShortcutActive(shortcutName(kCancelShortcut), false);
    m_environment.setShortcutActive(shortcutName(kSubmitShortcut), false);
    m_state.setDisplayState(std::nullopt);
    m_environment.closeRecordingWindow();
    // A finished dictation has nothing to cancel; the engine is only made ready for the next one.
    if (m_engine->currentState() == RecordingState::complete)
        m_engine->setState(RecordingState::ready);
    // The engine is a parameter and not a capture: parameters are copied into the coroutine, while
    // the captures of this temporary lambda would be gone after the first suspension.
    [](RecordingEngine* engine) -> QCoro::Task<void> {
        if (engine->isStartingRecording() || engine->currentState() == RecordingState::recording)
            co_await engine->cancelRecording();
    }(m_engine);
}

// The engine is not called, so the recording goes on. The cancel shortcut is left as it is.
void RecordingControl::continueRecording()
{
    QPointer<ApplicationState> state(&m_state);
    postToMain([state] {
        if (state)
            state->setDisplayState(std::nullopt);
    });
    m_environment.setShortcutActive(shortcutName(kSubmitShortcut), false);
}

// The first match wins: the page's address, then the application's name, then the mode last
// selected. Without a frontmost application the active mode stays.
QCoro::Task<void> RecordingControl::applyModeForFrontmostApplication()
{
    const std::optional<FrontmostContext> application = co_await m_environment.frontmostApplication();
    if (!application)
        co_return;
    const QString activeKey = m_environment.activeMode().key;
    if (!application->pageURL.isEmpty()) {
        if (const std::optional<Mode> mode = m_environment.modeForURL(application->pageURL)) {
            // A matching mode that is already active also ends the search. Otherwise the browser's
            // own application rule could replace the page's mode.
            if (mode->key != activeKey) {
                // A page's query and fragment may hold tokens: only where the page is.
                const QUrl page(application->pageURL);
                logMessage("Found mode " + mode->name + " for url " +
                           page.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).toString());
                m_environment.activateMode(mode->key, true);
            }
            co_return;
        }
    }
    if (const std::optional<Mode> mode = m_environment.modeForApplication(application->applicationName)) {
        if (mode->key != activeKey) {
            logMessage("Found mode " + mode->name + " for app " + application->applicationName);
            m_environment.activateMode(mode->key, true);
        }
        co_return;
    }
    // Nothing matched, so a mode that was activated for another application gives way to the last
    // selected one.
    const QString lastSelected = m_environment.lastSelectedModeKey();
    if (activeKey != lastSelected)
        m_environment.activateMode(lastSelected, true);
}

void RecordingControl::beginRecording()
{
    if (!m_engine)
        return;
    // Raised on every start that gets past the engine check, so a caller can compare two values to
    // see whether a new one has begun.
    ++m_recordingStartGeneration;
    m_environment.setShortcutActive(shortcutName(kSubmitShortcut), false);

    // Read once and kept, so the environment, the focus step and the realtime preload below all
    // work with the same answer.
    const bool wasAgentMode = m_environment.hasActiveAgentSessions();
    m_environment.setWasAgentModeAtRecordingStart(wasAgentMode);
    if (wasAgentMode) {
        QPointer<RecordingControl> self(this);
        postToMain([self] {
            if (self)
                self->m_environment.focusAgentReply();
        });
    }
    m_bus.postOnMain(QString(notifications::recordingInitialized));

    if (m_environment.recordingViewEnabled()) {
        // Set before the tasks below begin, so further toggles are ignored until the engine moves
        // on from this state.
        m_engine->setState(RecordingState::initializing);
        // In the pill form a pending agent send still brings up the full recording view. Otherwise
        // the pill appears, unless onboarding shows the recording itself.
        if (m_state.isMinimized()) {
            if (m_state.displayState() == DisplayState::agentPendingSend)
                m_environment.presentRecordingView();
            else if (!m_state.onboardingShowsRecording())
                m_environment.showRecorderPill();
        } else {
            m_environment.presentRecordingView();
        }
    }

    const Mode mode = m_environment.activeMode();
    if (mode.realtimeOutput && isRealtimePreloaded(mode.voiceModelID))
        m_environment.preloadRealtimeConnection(mode, wasAgentMode);

    // The start time is posted after startDictation() has finished, which includes its wait for
    // the language model. The engine start is not awaited there and may end earlier or later.
    [](QPointer<RecordingControl> self) -> QCoro::Task<void> {
        co_await self->startDictation();
        postToMain([self] {
            if (self)
                self->m_state.recordingStartedAt = QDateTime::currentMSecsSinceEpoch();
        });
    }(this);
    // Loading the voice model runs beside the dictation start, so neither waits for the other.
    [](ModelReadiness& readiness) -> QCoro::Task<void> { co_await readiness.ensureVoiceModelLoaded(); }(m_readiness);
}

QCoro::Task<void> RecordingControl::startDictation()
{
    m_environment.endVocabularySession(QStringLiteral("new recording started"));
    QPointer<ApplicationState> state(&m_state);
    // Posted before the context is captured, so text from the previous dictation is cleared first
    // and the new text lands after it.
    postToMain([state] {
        if (state) {
            state->setActiveSelectionContent({});
            state->setActiveClipboardContent({});
        }
    });
    // Deliberately not awaited: the task runs until its first suspension and then continues by
    // itself, while the context is gathered here. Errors are handled inside it.
    runEngineStart();
    m_environment.setShortcutActive(shortcutName(kCancelShortcut), true);

    const Mode mode = m_environment.activeMode();
    if (mode.contextFromClipboard) {
        // Queued after the clearing above, so the captured text survives it.
        QPointer<RecordingControl> self(this);
        postToMain([self] {
            if (self)
                self->m_state.setActiveClipboardContent(self->m_environment.recentClipboardText(3.0));
        });
    }
    if (mode.contextFromSelection) {
        // The selection is optional context. If reading it fails, the error is logged and the
        // dictation goes on without it.
        try {
            const std::optional<QString> selection = co_await m_environment.selectedText();
            if (selection) {
                // The selection is the user's own text: its length, never its words, goes to the log.
                logDebug(QStringLiteral("Found selected text (%1 characters)").arg(selection->size()));
                postToMain([state, text = *selection] {
                    if (state)
                        state->setActiveSelectionContent(text);
                });
            }
        } catch (const std::exception& error) {
            logError("Could not read the selected text", error);
        }
    }
    co_await m_readiness.ensureLanguageModelReady();
}

QCoro::Task<void> RecordingControl::runEngineStart()
{
    m_engineStartRunning = true;
    const qint64 startedAt = QDateTime::currentMSecsSinceEpoch();
    m_bus.post(QString(notifications::showAuxPanel), false);
    QPointer<RecordingControl> self(this);
    // The exception is kept and not handled in the catch block, so the flag is cleared and
    // engineStartFinished() is emitted on success and failure alike.
    std::exception_ptr failure;
    try {
        co_await m_engine->startRecording();
    } catch (...) {
        failure = std::current_exception();
    }
    // The object may have been destroyed during the wait. No member may be touched then, and a
    // failure is dropped without an alert.
    if (!self)
        co_return;
    m_engineStartRunning = false;
    // On a failure, listeners get this signal first, then the alert is shown, and
    // engineStartFailed() comes last.
    emit engineStartFinished();
    if (failure) {
        m_environment.showCriticalAlert(QCoreApplication::translate("RecordingControl", "Could not start recording"),
                                        userFacingMessage(failure));
        emit engineStartFailed();
        co_return;
    }
    logDebug("Start recording took: " + QString::number(QDateTime::currentMSecsSinceEpoch() - startedAt) + "ms");
    // Carries out the stop that toggleRecording() noted during the start. It is posted, so this
    // coroutine ends before the next toggle runs.
    if (m_engine->isStopRequestedDuringStart()) {
        postToMain([self] {
            if (self)
                self->toggleRecording();
        });
    }
}

} // namespace velm
