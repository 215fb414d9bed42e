/*
 * Turns shortcut presses, releases and interruptions into starts, stops and cancels of a
 * dictation. The handlers share the active type, the mode key and the start time in the
 * application state; from these a release learns whether it ends a hold and how long the hold
 * lasted. Push-to-talk and mode keys also keep their start as a HeldStart, so that an interruption
 * can await it and cancel just that recording. After a wait, members are touched only if a weak
 * self pointer still holds.
 */
#include "app/HotKeyHandlers.h"

#include "app/HotKeyEnvironment.h"
#include "dictation/ApplicationState.h"
#include "dictation/DictationPorts.h"
#include "util/Logger.h"
#include "util/StepLog.h"
#include "util/MainThread.h"
#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"

#include <QGuiApplication>
#include <QWindow>

#include <coroutine>
#include <vector>

namespace velm {

namespace {

using DisplayState = ApplicationState::DisplayState;
using RecordingType = ApplicationState::RecordingType;

const QString kToggle = QStringLiteral("toggleRecording");
const QString kPushToTalk = QStringLiteral("pushToTalk");
const QString kClickToTalk = QStringLiteral("clickToTalk");
const QString kCancel = QStringLiteral("cancelRecording");
const QString kChangeMode = QStringLiteral("changeMode");
const QString kNavigateUp = QStringLiteral("navigateUp");
const QString kNavigateDown = QStringLiteral("navigateDown");
const QString kActionSubmit = QStringLiteral("actionSubmit");
const QString kModeShortcutPrefix = QStringLiteral("modeShortcut_");

// The order is part of the meaning: modeNumberKeyDown turns a name's position in this list into
// the mode's number.
const QStringList& modeNumberNames()
{
    static const QStringList kNames{QStringLiteral("firstMode"),   QStringLiteral("secondMode"),
                                    QStringLiteral("thirdMode"),   QStringLiteral("fourthMode"),
                                    QStringLiteral("fifthMode"),   QStringLiteral("sixthMode"),
                                    QStringLiteral("seventhMode"), QStringLiteral("eighthMode"),
                                    QStringLiteral("ninthMode"),   QStringLiteral("tenthMode")};
    return kNames;
}

} // namespace

/// The start of a held shortcut: finished with the start generation of the
/// recording the press started, or none. Several interrupts may await it.
struct HotKeyHandlers::HeldStart {
    bool finished = false;
    std::optional<int> generation;
    std::vector<std::coroutine_handle<>> waiters;

    // Stores the result before waking the waiters. They are posted rather than resumed in place,
    // so none of them runs inside the coroutine that reports the end of the start.
    void finish(std::optional<int> result)
    {
        finished = true;
        generation = result;
        for (std::coroutine_handle<> waiter : std::exchange(waiters, {}))
            postToMain([waiter] { waiter.resume(); });
    }

    struct Awaiter {
        // Shares ownership, so a start stays alive for its waiters even after a new press has
        // replaced m_heldStart.
        std::shared_ptr<HeldStart> start;
        // A start that has already finished is not waited for; its stored result is returned at
        // once.
        bool await_ready() const noexcept { return start->finished; }
        void await_suspend(std::coroutine_handle<> handle) { start->waiters.push_back(handle); }
        std::optional<int> await_resume() const noexcept { return start->generation; }
    };
};

HotKeyHandlers::HotKeyHandlers(ShortcutRegistry& shortcuts, HotKeyRecording& recording, HotKeyEnvironment& environment,
                               ApplicationState& state, NotificationCenter& bus, HotKeyClock& clock, QObject* parent)
    : QObject(parent), m_shortcuts(shortcuts), m_recording(recording), m_environment(environment), m_state(state),
      m_bus(bus), m_clock(clock)
{
}

HotKeyHandlers::~HotKeyHandlers() = default;

void HotKeyHandlers::registerShortcutHandlers()
{
    // The registry may outlive the handlers: every closure holds them weakly.
    QPointer<HotKeyHandlers> self(this);
    // Fits a member function without parameters to the registry's handler type; the fired name is
    // dropped.
    auto bind = [self](void (HotKeyHandlers::*handler)()) {
        return [self, handler](const QString&) {
            if (self)
                (self.data()->*handler)();
        };
    };
    m_shortcuts.setKeyDownHandler({kClickToTalk}, bind(&HotKeyHandlers::clickKeyDown));
    m_shortcuts.setKeyUpHandler(kClickToTalk, bind(&HotKeyHandlers::clickKeyUp));
    m_shortcuts.setKeyDownHandler({kToggle}, bind(&HotKeyHandlers::toggleKeyDown));
    m_shortcuts.setKeyDownHandler({kPushToTalk}, bind(&HotKeyHandlers::pushToTalkKeyDown));
    m_shortcuts.setKeyUpHandler(kPushToTalk, bind(&HotKeyHandlers::pushToTalkKeyUp));
    m_shortcuts.setInterruptHandler(kPushToTalk, bind(&HotKeyHandlers::pushToTalkInterrupted));
    m_shortcuts.setKeyDownHandler({kCancel}, bind(&HotKeyHandlers::cancelKeyDown));
    m_shortcuts.setKeyDownHandler({kChangeMode}, bind(&HotKeyHandlers::changeModeKeyDown));
    // The window and the pill move their selection or confirm on these.
    NotificationCenter* bus = &m_bus;
    // The shortcut's name doubles as the notification's name, so observers have to listen for
    // exactly these strings.
    for (const QString& name : {kNavigateUp, kNavigateDown, kActionSubmit})
        m_shortcuts.setKeyDownHandler({name}, [bus](const QString& fired) { bus->postOnMain(fired); });
    m_shortcuts.setKeyDownHandler(modeNumberNames(), [self](const QString& name) {
        if (self)
            self->modeNumberKeyDown(name);
    });
    // Done once for the modes that exist now, then again through the observer whenever the modes
    // change.
    registerModeShortcuts();

    m_bus.addObserver(QString(notifications::modesUpdated), this,
                      [this](const Notification&) { registerModeShortcuts(); });
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        // Taken before connecting, so that the first change already knows which window lost the
        // focus.
        m_focusWindow = QGuiApplication::focusWindow();
        connect(application, &QGuiApplication::focusWindowChanged, this, &HotKeyHandlers::focusWindowChanged);
    }
}

// A handler replaces the earlier one of the same name, so repeating this leaves one set for a
// mode. The closures hold the mode's key and not its position, so a reordered list does not
// misdirect them. The key abc is registered as modeShortcut_abc.
void HotKeyHandlers::registerModeShortcuts()
{
    QPointer<HotKeyHandlers> self(this);
    for (const QString& modeKey : m_environment.modeKeysWithShortcut()) {
        const QString name = kModeShortcutPrefix + modeKey;
        m_shortcuts.setKeyDownHandler({name}, [self, modeKey](const QString&) {
            if (self)
                self->modeKeyDown(modeKey);
        });
        m_shortcuts.setKeyUpHandler(name, [self, modeKey](const QString&) {
            if (self)
                self->modeKeyUp(modeKey);
        });
        m_shortcuts.setInterruptHandler(name, [self, modeKey](const QString&) {
            if (self)
                self->modeInterrupted(modeKey);
        });
    }
}

// Acts only while an agent's reply is waiting to be sent and leaves the shortcuts alone in other
// states. With the recording window or the chat panel focused, cancel is on and submit depends on
// whether the message can be sent; with neither focused, both go off.
void HotKeyHandlers::updateNavigationShortcuts()
{
    if (m_state.displayState() != DisplayState::agentPendingSend)
        return;
    const bool recordingKey = m_environment.isRecordingWindowKey();
    const bool panelKey = m_environment.isChatPanelKey();
    logDebug(QStringLiteral("[HotKeys] navigation shortcuts: recording window key %1, chat panel key %2, reply %3")
                 .arg(recordingKey)
                 .arg(panelKey)
                 .arg(m_environment.canSendPendingMessage()));
    if (recordingKey || panelKey) {
        m_shortcuts.setShortcutsActive({kCancel}, true);
        m_shortcuts.setShortcutsActive({kActionSubmit}, m_environment.canSendPendingMessage());
    } else {
        m_shortcuts.setShortcutsActive({kCancel, kActionSubmit}, false);
    }
}

void HotKeyHandlers::focusWindowChanged(QWindow* window)
{
    // Qt reports only the window that gains the focus; the one that lost it
    // is remembered from the previous change.
    const QPointer<QWindow> previous = m_focusWindow;
    m_focusWindow = window;
    // Both sides count: leaving such a window has to switch the keys off, just as entering one
    // switches them on. The weak pointer covers a previous window that has been destroyed.
    if ((previous && m_environment.isNavigationWindow(previous)) ||
        (window && m_environment.isNavigationWindow(window)))
        updateNavigationShortcuts();
}

// Includes the engine's start-up, so a press before the first sound is recorded still finds a
// recording to stop.
bool HotKeyHandlers::isRecordingRunning() const
{
    return m_recording.isEngineStarting() || m_recording.engineState() == RecordingState::recording;
}

// Hold time in milliseconds. The start is stamped once toggleRecording has completed, not at the
// key press: stamped at 10000 and released at 10700, the hold counts as 700.
qint64 HotKeyHandlers::elapsedSinceStart() const
{
    return m_clock.nowMs() - m_state.recordingStartedAt;
}

void HotKeyHandlers::clearDisplayState()
{
    // Weak to the state and not to this object: the state is cleared even if the handlers are gone
    // by then.
    QPointer<ApplicationState> state(&m_state);
    postToMain([state] {
        if (state)
            state->setDisplayState(std::nullopt);
    });
}

// Toggle ---------------------------------------------------------------------

void HotKeyHandlers::toggleKeyDown()
{
    logDictationStep("toggle key down");
    // Changing the type is all it takes to go hands-free: pushToTalkKeyUp acts only on the
    // push-to-talk type, so the coming release no longer stops the recording.
    if (m_shortcuts.isHandingOverHold() && m_state.recordingActiveType == RecordingType::pushToTalk) {
        logMessage("[Shortcuts] Toggle during push-to-talk hold, continuing hands-free");
        m_state.recordingActiveType = RecordingType::toggle;
        return;
    }
    // Not awaited: a QCoro task starts running at once and goes on after the returned object is
    // dropped.
    toggleAsToggle();
}

QCoro::Task<void> HotKeyHandlers::toggleAsToggle()
{
    logDebug("Toggle recording keydown handler");
    m_state.recordingActiveType = RecordingType::toggle;
    co_await m_recording.toggleRecording();
}

// Click-to-talk --------------------------------------------------------------

void HotKeyHandlers::clickKeyDown()
{
    toggleThenMarkClick();
}

QCoro::Task<void> HotKeyHandlers::toggleThenMarkClick()
{
    QPointer<HotKeyHandlers> self(this);
    co_await m_recording.toggleRecording();
    if (!self)
        co_return;
    // Stamped after the toggle, for clickKeyUp to tell a click from a hold.
    m_state.recordingStartedAt = m_clock.nowMs();
    m_state.recordingActiveType = RecordingType::clickToTalk;
}

void HotKeyHandlers::clickKeyUp()
{
    // A click leaves the recording running; a longer hold toggles once more on release and so ends
    // it. A release exactly at the threshold still counts as a click.
    if (elapsedSinceStart() <= kClickReleaseThresholdMs)
        return;
    toggleThenClearType(false);
}

// Ends a hold by toggling and then forgets its type, without which pushToTalkKeyDown would start
// nothing at the next press. Only the mode shortcut passes true, as it alone has stored a mode
// key.
QCoro::Task<void> HotKeyHandlers::toggleThenClearType(bool clearModeKey)
{
    QPointer<HotKeyHandlers> self(this);
    co_await m_recording.toggleRecording();
    if (!self)
        co_return;
    m_state.recordingActiveType.reset();
    if (clearModeKey)
        m_state.recordingActiveModeKey.reset();
}

// Push-to-talk ---------------------------------------------------------------

void HotKeyHandlers::pushToTalkKeyDown()
{
    if (!m_state.recordingActiveType) {
        // Set before the start, so that a release or an interruption during a slow start already
        // recognises the hold.
        m_state.recordingActiveType = RecordingType::pushToTalk;
        m_heldStart = startHeld(std::nullopt);
        return;
    }
    // A recording that a short press left running is stopped by this press's release.
    m_heldStart.reset();
    logDebug("Push to talk keydown handler ignored: ");
}

QCoro::Task<void> HotKeyHandlers::pushToTalkStart()
{
    QPointer<HotKeyHandlers> self(this);
    logDebug("Toggle recording keydown handler");
    co_await m_recording.toggleRecording();
    if (self)
        m_state.recordingStartedAt = m_clock.nowMs();
}

void HotKeyHandlers::pushToTalkKeyUp()
{
    // With another type the hold has gone hands-free or the recording was begun in another way, so
    // this release has no say in it.
    if (m_state.recordingActiveType != RecordingType::pushToTalk)
        return;
    const qint64 elapsed = elapsedSinceStart();
    // When both shortcuts are the same key, a short press has to work as a toggle, so its release
    // leaves the recording running. The type stays push-to-talk: the next press starts nothing,
    // and its release, measured from the same start, ends the recording once the minimum has
    // passed.
    if (m_shortcuts.isPushToTalkSameAsToggle() && elapsed < kSharedShortcutMinimumHoldMs) {
        logDebug("[PTT Keyup] Shortcut is same as push to talk, require 1s hold at least to use push to talk release");
        return;
    }
    const RecordingState engineState = m_recording.engineState();
    logDebug("[PTT Keyup] Elapsed " + QString::number(elapsed) + ' ' + recordingStateName(engineState));
    // Besides a hold that is too short, this ignores a release while the engine reads initializing
    // with no start under way.
    if (elapsed < kPushToTalkMinimumHoldMs ||
        (engineState == RecordingState::initializing && !m_recording.isEngineStarting())) {
        logDebug("[PTT Keyup] Shortcut is different, require 500ms hold at least to use push to talk release");
        return;
    }
    logDebug("[PTT Keyup] Push to talk keyup handler");
    toggleThenClearType(false);
}

void HotKeyHandlers::pushToTalkInterrupted()
{
    // Empty after a press that only continued an earlier recording, so interrupting that press
    // cancels nothing.
    if (!m_heldStart)
        return;
    ApplicationState* state = &m_state;
    // The condition is evaluated at the very end of the wait. A hold that has gone hands-free or
    // ended by then no longer matches and is left alone.
    cancelInterruptedHold(m_heldStart, [state] { return state->recordingActiveType == RecordingType::pushToTalk; });
}

// Held shortcuts and their interruption ----------------------------------------

std::shared_ptr<HotKeyHandlers::HeldStart> HotKeyHandlers::startHeld(std::optional<QString> modeKey)
{
    // Owned by both the caller and the coroutine. The coroutine runs at once up to its first
    // suspension, so the start may already be finished on return.
    auto start = std::make_shared<HeldStart>();
    runHeldStart(start, std::move(modeKey));
    return start;
}

QCoro::Task<void> HotKeyHandlers::runHeldStart(std::shared_ptr<HeldStart> start, std::optional<QString> modeKey)
{
    QPointer<HotKeyHandlers> self(this);
    // Read before the body runs, because the toggle inside it is what raises the number.
    const int generation = m_recording.recordingStartGeneration();
    if (modeKey) {
        auto body = modeShortcutStart(*modeKey);
        co_await std::move(body);
    } else {
        auto body = pushToTalkStart();
        co_await std::move(body);
    }
    if (!self) {
        // Finished even without the handlers, or the coroutines awaiting this start would stay
        // suspended for good.
        start->finish(std::nullopt);
        co_return;
    }
    const int now = m_recording.recordingStartGeneration();
    // An unchanged number means that the press began no recording, for example because it stopped
    // one. Going from 4 to 5 yields 5; staying at 4 yields none, and an interruption then has
    // nothing to cancel.
    start->finish(now == generation ? std::nullopt : std::optional<int>(now));
}

// Waits in three stages: for the held start to finish, for the engine start to be created, and for
// that engine start to end. Only then is the decision to cancel posted.
QCoro::Task<void> HotKeyHandlers::cancelInterruptedHold(std::shared_ptr<HeldStart> start, std::function<bool()> matches)
{
    QPointer<HotKeyHandlers> self(this);
    // Named: GCC 12 destroys a temporary awaiter holding a shared_ptr twice.
    HeldStart::Awaiter awaitingStart{start};
    const std::optional<int> generation = co_await awaitingStart;
    if (!self || !generation)
        co_return;
    // The start may not have created its engine start yet.
    for (int step = 0; step < kInterruptWaitSteps && !m_recording.hasEngineStart() &&
                       m_recording.recordingStartGeneration() == *generation;
         ++step) {
        // The polling is bounded by the number of steps and also ends as soon as a newer recording
        // has begun.
        auto sleep = m_clock.sleep(kInterruptWaitStepMs);
        co_await std::move(sleep);
        if (!self)
            co_return;
    }
    // This can still be false after the last step; there is then nothing to await, and the final
    // check decides.
    if (m_recording.hasEngineStart()) {
        auto finished = m_recording.engineStartFinished();
        co_await std::move(finished);
        if (!self)
            co_return;
    }
    // Copied, as are the conditions, because this coroutine's frame is gone when the posted call
    // runs.
    const int g = *generation;
    postToMain([self, g, matches] {
        if (self)
            self->finishInterruptedHold(g, matches);
    });
}

// Everything is checked afresh, since the user may have acted during the waits: the recording must
// be the same one, its hold must still match and it must be running or starting. If 5 was awaited
// and the number is now 6, nothing is cancelled.
void HotKeyHandlers::finishInterruptedHold(int generation, const std::function<bool()>& matches)
{
    // A newer recording is not the interrupted one.
    if (m_recording.recordingStartGeneration() != generation || !matches() || !isRecordingRunning())
        return;
    logMessage("[Shortcuts] Held shortcut interrupted by another key, cancelling recording");
    if (m_state.displayState() != DisplayState::agentPendingSend) {
        m_recording.cancelRecording();
        return;
    }
    // The agent's reply stays on screen: only the dictation goes.
    m_state.recordingActiveType.reset();
    cancelThroughEngine();
}

QCoro::Task<void> HotKeyHandlers::cancelThroughEngine()
{
    co_await m_recording.cancelEngineRecording();
}

// Cancel ---------------------------------------------------------------------

void HotKeyHandlers::cancelKeyDown()
{
    // What is on screen decides the meaning of the key, in this order: the mode switcher, a
    // waiting agent reply, the cancel confirmation, and otherwise the dictation. The switcher
    // comes first because it can be open while a reply is waiting.
    if (m_state.isModeChangeShown()) {
        const std::optional<DisplayState> before = m_state.displayState();
        m_environment.setModeChangeShown(false);
        // Closing the switcher is then all this press does; the reply and its shortcuts stay as
        // they are.
        if (before == DisplayState::agentPendingSend)
            return;
        m_bus.postOnMain(QString(notifications::showAuxPanel), false);
        clearDisplayState();
        if (m_recording.engineState() == RecordingState::recording)
            return; // the recording goes on with the switcher closed
        // With no recording running, the window has nothing left to show and the cancel key is
        // given up with it.
        m_environment.closeRecordingWindow();
        m_shortcuts.setShortcutsActive({kCancel}, false);
        return;
    }
    if (m_state.displayState() == DisplayState::agentPendingSend) {
        if (!m_environment.isRecordingWindowKey() && !m_environment.isChatPanelKey())
            return;
        // Both taps must fall on one request: a tap on a request that ended
        // and one on the request drawn in its place cancel nothing.
        const quint64 shown = m_environment.shownAgentRequest();
        bool doubleTap = m_shortcuts.isDoubleTap(kCancel, kAgentCancelDoubleTapSeconds);
        if (doubleTap && shown != m_cancelTapRequest)
            doubleTap = m_shortcuts.isDoubleTap(kCancel, kAgentCancelDoubleTapSeconds); // arms anew
        // Remembered at every tap, for the next one to compare. After a tap on request 7, a quick
        // tap on request 8 counts as the first for 8, and only another quick tap on 8 cancels it.
        m_cancelTapRequest = shown;
        if (doubleTap) {
            // The cancel runs on a later turn, by when the request may have
            // ended and another be drawn: it names the one shown now.
            m_bus.postOnMain(QString(notifications::agentCancelSend), QVariant::fromValue(shown));
            return;
        }
        // Out of the panel's rows, back to the reply field the user came from.
        if (m_environment.isChatPanelKey())
            m_environment.leaveChatPanel();
        // A single tap still ends a dictation that is running or starting. It goes through the
        // engine, so the windows with the reply stay open.
        const RecordingState engineState = m_recording.engineState();
        if (engineState == RecordingState::recording || engineState == RecordingState::initializing)
            cancelThroughEngine();
        return;
    }
    if (m_state.displayState() != DisplayState::cancelRecording) {
        m_recording.cancelRecording();
        return;
    }
    // The confirmation is dismissed and the recording continues.
    clearDisplayState();
    m_shortcuts.setShortcutsActive({kActionSubmit}, false);
}

// Mode switcher and mode keys --------------------------------------------------

void HotKeyHandlers::changeModeKeyDown()
{
    // One key serves twice: the first press opens the switcher, and further presses move down in
    // it by posting the same notification as the navigateDown shortcut.
    if (!m_state.isModeChangeShown()) {
        m_environment.setModeChangeShown(true);
        return;
    }
    logDebug("Nagivate down");
    m_bus.postOnMain(kNavigateDown);
}

void HotKeyHandlers::modeNumberKeyDown(const QString& name)
{
    const qsizetype index = modeNumberNames().indexOf(name);
    // The notification counts from 1: thirdMode has index 2 and posts 3. A name outside the list
    // has index -1 and posts nothing.
    if (index >= 0)
        m_bus.postOnMain(QString(notifications::modeSelect), int(index + 1));
}

// A mode's own shortcut ---------------------------------------------------------

void HotKeyHandlers::modeKeyDown(const QString& modeKey)
{
    // Each press replaces the held start, even one that stops a recording. Such a start finishes
    // without a generation, so interrupting it cancels nothing.
    m_heldStart = startHeld(modeKey);
}

QCoro::Task<void> HotKeyHandlers::modeShortcutStart(QString modeKey)
{
    QPointer<HotKeyHandlers> self(this);
    if (isRecordingRunning()) {
        // Any running recording is stopped; the pressed mode is not activated.
        co_await m_recording.toggleRecording();
        if (!self)
            co_return;
        // Once the type is cleared, the release of this same press no longer matches in modeKeyUp
        // and does not toggle again.
        m_state.recordingActiveType.reset();
        m_state.recordingActiveModeKey.reset();
        co_return;
    }
    m_environment.activateMode(modeKey, true);
    // Set before the toggle, which then keeps the pressed mode instead of
    // choosing one for the frontmost application.
    m_state.recordingActiveType = RecordingType::modeShortcut;
    m_state.recordingActiveModeKey = modeKey;
    co_await m_recording.toggleRecording();
    if (self)
        m_state.recordingStartedAt = m_clock.nowMs();
}

void HotKeyHandlers::modeKeyUp(const QString& modeKey)
{
    // Both have to match: with two mode keys down, only the release of the one whose recording is
    // active counts.
    if (m_state.recordingActiveType != RecordingType::modeShortcut || m_state.recordingActiveModeKey != modeKey)
        return;
    // A hold of exactly the minimum already counts as a hold. A recording that is no longer
    // running is treated like a tap, because another toggle would start a new one.
    if (elapsedSinceStart() < kModeShortcutMinimumHoldMs || !isRecordingRunning()) {
        // A tap: the recording goes on hands-free until the next toggle.
        m_state.recordingActiveType = RecordingType::toggle;
        m_state.recordingActiveModeKey.reset();
        return;
    }
    toggleThenClearType(true);
}

void HotKeyHandlers::modeInterrupted(const QString& modeKey)
{
    if (!m_heldStart)
        return;
    ApplicationState* state = &m_state;
    // Compares the key too, since the held start may come from another mode's press. The key is
    // copied because the check runs after this call has returned.
    cancelInterruptedHold(m_heldStart, [state, modeKey] {
        return state->recordingActiveType == RecordingType::modeShortcut && state->recordingActiveModeKey == modeKey;
    });
}

} // namespace velm
