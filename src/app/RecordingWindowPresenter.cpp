/*
 * Turns changes of the mode switcher, the minimised form and the window type into updates of the
 * shared application state, shortcut switches and signals. It never touches a window itself:
 * showing, closing and the recorder pill are all requested by signal. Opening the switcher saves
 * the display state and closing it puts that state back, so the two calls are meant to come in
 * pairs. Shortcuts are switched along with each request, and closing the window turns off cancel
 * and submit before the close is signalled.
 */
#include "app/RecordingWindowPresenter.h"

#include "input/ShortcutManager.h"
#include "modes/ModeManager.h"
#include "util/MainThread.h"
#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"

#include <QPointer>

namespace velm {

namespace {

using Name = VLKeyboardShortcutName;

const QList<Name>& navigationShortcuts()
{
    static const QList<Name> names{Name::navigateUp,  Name::navigateDown, Name::firstMode, Name::secondMode,
                                   Name::thirdMode,   Name::fourthMode,   Name::fifthMode, Name::sixthMode,
                                   Name::seventhMode, Name::eighthMode,   Name::ninthMode, Name::tenthMode};
    return names;
}

// A finished dictation counts as idle just like one not yet begun, since neither leaves a
// recording to cancel.
bool isIdle(RecordingState state)
{
    return state == RecordingState::ready || state == RecordingState::complete;
}

} // namespace

RecordingWindowPresenter::RecordingWindowPresenter(ApplicationState& state, ModeManager& modes,
                                                   ShortcutManager& shortcuts, NotificationCenter& bus, QObject* parent)
    : QObject(parent), m_state(state), m_modes(modes), m_shortcuts(shortcuts), m_bus(bus)
{
}

RecordingWindowPresenter::~RecordingWindowPresenter() = default;

// The onboarding is checked first and overrides the preference, so the mode manager is not asked
// while it shows the recording.
bool RecordingWindowPresenter::recordingViewEnabled() const
{
    return !m_state.onboardingShowsRecording() && m_modes.recordingViewEnabled();
}

void RecordingWindowPresenter::setModeChangeShown(bool shown)
{
    QPointer<RecordingWindowPresenter> self(this);
    // The guarded pointer turns null if the presenter is destroyed before the posted call runs,
    // which then does nothing.
    postToMain([self, shown] {
        if (self)
            self->applyModeChangeShown(shown);
    });
}

void RecordingWindowPresenter::applyModeChangeShown(bool shown)
{
    m_state.setIsModeChangeShown(shown);
    using DisplayState = ApplicationState::DisplayState;
    if (m_state.isModeChangeShown()) {
        // Saved before the line below can overwrite it, because closing the switcher restores this
        // value.
        m_displayStateBeforeModeSwitch = m_state.displayState();
        // A pending agent send stays the display state while the switcher is open, so it is still
        // agentPendingSend when the switcher closes.
        if (m_state.displayState() != DisplayState::agentPendingSend)
            m_state.setDisplayState(DisplayState::modeSwitch);
        emit recordingViewRequested();
        m_shortcuts.setShortcutsActive({Name::cancelRecording}, true);
        m_shortcuts.setShortcutsActive({Name::actionSubmit}, true);
        m_shortcuts.setShortcutsActive(navigationShortcuts(), true);
        m_bus.postOnMain(QString(notifications::modeChangeShow), true);
        return;
    }
    // "cancelRecording" keeps its state: a recording may still run.
    m_shortcuts.setShortcutsActive(navigationShortcuts(), false);
    m_shortcuts.setShortcutsActive({Name::actionSubmit}, false);
    m_bus.postOnMain(QString(notifications::modeChangeShow), false);
    // The outer optional says whether a state was saved, the inner one is that state and may
    // itself be empty. Closing with nothing saved therefore clears the display state.
    m_state.setDisplayState(m_displayStateBeforeModeSwitch.value_or(std::nullopt));
    m_displayStateBeforeModeSwitch.reset();
    // The navigation shortcuts were just turned off above, but a pending send uses them too, so
    // their owner is asked to set them again.
    if (m_state.displayState() == DisplayState::agentPendingSend)
        emit navigationShortcutsNeedUpdate();
}

void RecordingWindowPresenter::toggleMinimized()
{
    m_state.setIsMinimized(!m_state.isMinimized());
    if (m_state.isMinimized()) {
        closeRecordingWindow();
        if (!m_state.onboardingShowsRecording())
            showRecorderPill();
        // Closing the window has just turned cancel off, so this must come after it. Minimising
        // during a running recording gives true and cancel works again; in the ready state with
        // the switcher closed it gives false and cancel stays off.
        const bool keepCancel = !isIdle(m_state.recordingState()) || m_state.isModeChangeShown();
        m_shortcuts.setShortcutsActive({Name::cancelRecording}, keepCancel);
        return;
    }
    emit recordingViewRequested();
    m_shortcuts.setShortcutsActive({Name::cancelRecording}, true);
}

void RecordingWindowPresenter::applyRecordingWindowType(const QVariant& type)
{
    // A value that is not a string becomes an empty kind and so ends in the classic case at the
    // bottom.
    const QString kind = type.typeId() == QMetaType::QString ? type.toString() : QString();
    // Closing the window under a waiting agent's request would answer it
    // for the user: the request is shown again beside the new style's window.
    const bool agentWaiting = m_state.displayState() == ApplicationState::DisplayState::agentPendingSend;
    if (kind == QLatin1String("mini")) {
        m_state.setIsMinimized(true);
        if (!m_state.onboardingShowsRecording())
            showRecorderPill();
        if (agentWaiting)
            emit recordingViewRequested();
        else
            closeRecordingWindow();
        return;
    }
    // Unlike "mini", this asks for no recorder pill and leaves the minimised flag off.
    if (kind == QLatin1String("none")) {
        m_state.setIsMinimized(false);
        if (agentWaiting)
            emit recordingViewRequested();
        else
            closeRecordingWindow();
        return;
    }
    // "classic", no object or anything else.
    m_state.setIsMinimized(false);
    if (agentWaiting && !m_state.isModeChangeShown() && isIdle(m_state.recordingState())) {
        // Laid out again beside the window, no longer kept clear of the pill.
        emit recordingViewRequested();
        return;
    }
    // With no recording running and the switcher closed, picking the classic type only clears the
    // minimised flag; no window is requested.
    if (m_state.isModeChangeShown() || !isIdle(m_state.recordingState())) {
        emit recordingViewRequested();
        m_shortcuts.setShortcutsActive({Name::cancelRecording}, true);
    }
}

void RecordingWindowPresenter::closeRecordingWindow()
{
    m_shortcuts.setShortcutsActive({Name::cancelRecording, Name::actionSubmit}, false);
    emit recordingWindowCloseRequested();
}

} // namespace velm
