/*
 * Holds observable application state and announces real changes only. Each setter passes through
 * assign, which compares, stores and then emits. Three of the values are also written to the user
 * defaults by their setters, and the constructor restores them from there before it subscribes to
 * the engine's state notifications. From then on those notifications reach the recording state
 * through the same setter that other callers use.
 */
#include "dictation/ApplicationState.h"

#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"
#include "util/UserDefaults.h"

namespace velm {

namespace {

// The member is stored before the signal goes out, so a slot that reads the getter sees the new
// value. The early return also ends loops in which a slot sets the same value again. `T` is
// deduced from both arguments, so they must have the same type, and it needs operator==.
template <typename T, typename Signal> void assign(ApplicationState* state, T& member, const T& value, Signal changed)
{
    if (member == value)
        return;
    member = value;
    emit(state->*changed)();
}

} // namespace

ApplicationState::ApplicationState(UserDefaults& defaults, NotificationCenter& bus, QObject* parent)
    : QObject(parent), m_defaults(defaults)
{
    // Read each mirror and write it back, so the keys exist from the first run on.
    const QVariant minimized = defaults.value(kIsMinimizedKey);
    // The setters write to `m_defaults`, so each stored value must be read before its setter runs.
    // No slot can be connected during construction, so signals emitted here go unheard.
    setIsMinimized(minimized.isValid() ? minimized.toBool() : false);
    defaults.setValue(kIsMinimizedKey, m_isMinimized);
    const QVariant showMini = defaults.value(kAlwaysShowMiniRecorderKey);
    // The isValid test matters here: toBool() on an invalid QVariant gives false, while the
    // default is true.
    setAlwaysShowMiniRecorder(showMini.isValid() ? showMini.toBool() : true);
    defaults.setValue(kAlwaysShowMiniRecorderKey, m_alwaysShowMiniRecorder);
    const QVariant snap = defaults.value(kSnapPointIDKey);
    setSnapPointID(snap.isValid() ? snap.toInt() : 0);
    defaults.setValue(kSnapPointIDKey, m_snapPointID);

    // The bus is used only for this subscription and is not kept. A notification that repeats the
    // current state emits no signal, because the setter filters it out.
    bus.addObserver(QString(notifications::whisperStateChange), this, [this](const Notification& note) {
        // Only a real engine state moves the mirror; anything else is ignored.
        if (note.object.metaType() == QMetaType::fromType<RecordingState>())
            setRecordingState(note.object.value<RecordingState>());
    });
}

void ApplicationState::setAgentContentWidth(double width)
{
    assign(this, m_agentContentWidth, width, &ApplicationState::agentContentWidthChanged);
}

void ApplicationState::setDisplayState(std::optional<DisplayState> state)
{
    // Two empty optionals compare equal, so clearing an already clear state is silent.
    assign(this, m_displayState, state, &ApplicationState::displayStateChanged);
}

void ApplicationState::setPendingSettingsTab(const QString& tab)
{
    // Asking for the same tab twice signals only once unless the value was changed in between, for
    // example back to empty.
    assign(this, m_pendingSettingsTab, tab, &ApplicationState::pendingSettingsTabChanged);
}

void ApplicationState::setPendingMeetingAgentSettings(bool pending)
{
    assign(this, m_pendingMeetingAgentSettings, pending, &ApplicationState::pendingMeetingAgentSettingsChanged);
}

void ApplicationState::setPendingSuggestedModeID(const QString& id)
{
    assign(this, m_pendingSuggestedModeID, id, &ApplicationState::pendingSuggestedModeIDChanged);
}

void ApplicationState::setCurrentSettingsTab(const QString& tab)
{
    assign(this, m_currentSettingsTab, tab, &ApplicationState::currentSettingsTabChanged);
}

void ApplicationState::setSettingsSidebarCollapsed(bool collapsed)
{
    assign(this, m_settingsSidebarCollapsed, collapsed, &ApplicationState::settingsSidebarCollapsedChanged);
}

void ApplicationState::setIsMinimized(bool minimized)
{
    assign(this, m_isMinimized, minimized, &ApplicationState::isMinimizedChanged);
    // Runs after the signal, so a slot that reads the defaults directly still finds the old value.
    // The member is written, not the argument: if a slot has set another value meanwhile, that
    // later one is what gets stored.
    m_defaults.setValue(kIsMinimizedKey, m_isMinimized);
}

void ApplicationState::setAlwaysShowMiniRecorder(bool show)
{
    assign(this, m_alwaysShowMiniRecorder, show, &ApplicationState::alwaysShowMiniRecorderChanged);
    m_defaults.setValue(kAlwaysShowMiniRecorderKey, m_alwaysShowMiniRecorder);
}

void ApplicationState::setSnapPointID(int id)
{
    assign(this, m_snapPointID, id, &ApplicationState::snapPointIDChanged);
    // Written even when the id did not change, as assign's early return leaves only assign.
    m_defaults.setValue(kSnapPointIDKey, m_snapPointID);
}

void ApplicationState::setRecordingState(RecordingState state)
{
    assign(this, m_recordingState, state, &ApplicationState::recordingStateChanged);
}

void ApplicationState::setResultText(const QString& text)
{
    assign(this, m_resultText, text, &ApplicationState::resultTextChanged);
}

void ApplicationState::setIsModeChangeShown(bool shown)
{
    assign(this, m_isModeChangeShown, shown, &ApplicationState::isModeChangeShownChanged);
}

void ApplicationState::setPendingSilentMicWarning(std::optional<SilentMicWarning> warning)
{
    assign(this, m_pendingSilentMicWarning, warning, &ApplicationState::pendingSilentMicWarningChanged);
}

void ApplicationState::setActiveClipboardContent(const QString& text)
{
    // Qt treats a null and an empty QString as equal, so replacing one with the other emits
    // nothing.
    assign(this, m_activeClipboardContent, text, &ApplicationState::activeClipboardContentChanged);
}

void ApplicationState::setActiveSelectionContent(const QString& text)
{
    assign(this, m_activeSelectionContent, text, &ApplicationState::activeSelectionContentChanged);
}

} // namespace velm
