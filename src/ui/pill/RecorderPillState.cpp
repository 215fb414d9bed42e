/*
 * Holds the pill's inputs and tells listeners when one changes. Most setters go through one helper
 * that compares, stores and then emits, so a listener reading the getter gets the new value and an
 * unchanged value stays silent.
 */
#include "ui/pill/RecorderPillState.h"

namespace velm {

namespace {

// T is deduced from both the field and the value, so their types must match exactly;
// chooseSnapPoint() wraps its point in an optional for that reason.
template <typename T, typename Signal> void assignPillInput(RecorderPillState* self, T& field, T value, Signal signal)
{
    if (field == value)
        return;
    field = std::move(value);
    emit(self->*signal)();
}

} // namespace

void RecorderPillState::setRecordingState(RecordingState state)
{
    assignPillInput(this, m_recordingState, state, &RecorderPillState::recordingStateChanged);
}

// This and the next three setters share formChanged, which carries no argument, so listeners must
// read the getters to learn what changed.
void RecorderPillState::setIsMinimized(bool minimized)
{
    assignPillInput(this, m_isMinimized, minimized, &RecorderPillState::formChanged);
}

void RecorderPillState::setAlwaysShowMiniRecorder(bool show)
{
    assignPillInput(this, m_alwaysShow, show, &RecorderPillState::formChanged);
}

void RecorderPillState::setRecordingViewEnabled(bool enabled)
{
    assignPillInput(this, m_recordingViewEnabled, enabled, &RecorderPillState::formChanged);
}

void RecorderPillState::setOnboardingPresented(bool presented)
{
    assignPillInput(this, m_onboardingPresented, presented, &RecorderPillState::formChanged);
}

// snapPointChosen goes out on every call, even for the same point, and before m_activeSnapPoint is
// updated: its listeners see the new id but still the previous active point.
void RecorderPillState::chooseSnapPoint(const SnapPoint& point)
{
    m_snapPointID = point.id;
    emit snapPointChosen(point.id);
    assignPillInput(this, m_activeSnapPoint, std::optional<SnapPoint>(point),
                    &RecorderPillState::activeSnapPointChanged);
}

// Leaves m_activeSnapPoint as it is, so the id and the active point can differ after this call.
void RecorderPillState::setSnapPointID(qint64 id)
{
    m_snapPointID = id;
}

void RecorderPillState::setIsModeChangeShown(bool shown)
{
    assignPillInput(this, m_isModeChangeShown, shown, &RecorderPillState::isModeChangeShownChanged);
}

void RecorderPillState::setPendingSilentMicWarning(std::optional<SilentMicWarning> warning)
{
    assignPillInput(this, m_warning, std::move(warning), &RecorderPillState::pendingSilentMicWarningChanged);
}

void RecorderPillState::setCancelPromptShown(bool shown)
{
    assignPillInput(this, m_cancelPrompt, shown, &RecorderPillState::cancelPromptShownChanged);
}

// Emits on every call, even for equal levels.
void RecorderPillState::setLevels(std::vector<int> levels)
{
    m_levels = std::move(levels);
    emit levelsChanged();
}

void RecorderPillState::setWaveformVisible(bool visible)
{
    assignPillInput(this, m_waveformVisible, visible, &RecorderPillState::waveformVisibleChanged);
}

void RecorderPillState::setHintLabels(const HintLabels& labels)
{
    assignPillInput(this, m_hintLabels, labels, &RecorderPillState::hintLabelsChanged);
}

void RecorderPillState::setAuxContent(AuxContent content)
{
    assignPillInput(this, m_auxContent, content, &RecorderPillState::auxContentChanged);
}

void RecorderPillState::setResultText(const QString& text)
{
    assignPillInput(this, m_resultText, text, &RecorderPillState::resultTextChanged);
}

// Both fields are stored before the single signal, so no listener sees new rows with the old key.
void RecorderPillState::setModes(const std::vector<ModeSwitchRow>& rows, const QString& activeKey)
{
    if (rows == m_modeRows && activeKey == m_activeModeKey)
        return;
    m_modeRows = rows;
    m_activeModeKey = activeKey;
    emit modesChanged();
}

} // namespace velm
