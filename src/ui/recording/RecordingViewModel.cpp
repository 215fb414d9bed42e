/*
 * Holds the state the recording window shows and reports changes by signal. The setters compare
 * first, store, and only then emit, so a slot that reads back sees the new value; setLevels() and
 * setActiveAppIcon() are looser about repeats. Values that take part in choosing the display share
 * viewStateInputsChanged through setInput(), while the rest have narrower signals.
 */
#include "ui/recording/RecordingViewModel.h"

namespace velm {

// Setting false over false emits nothing; false to true emits once. Use it only for fields in
// m_inputs, because its signal makes RecordingView choose its display again.
template <typename T> void RecordingViewModel::setInput(T& field, const T& value)
{
    if (field == value)
        return;
    field = value;
    emit viewStateInputsChanged();
}

void RecordingViewModel::setRecordingState(RecordingState state)
{
    setInput(m_inputs.engineState, state);
}

void RecordingViewModel::setDisplayRequest(std::optional<RecordingDisplayRequest> request)
{
    // An empty optional withdraws the request and counts as a change only if one was set.
    setInput(m_inputs.displayRequest, request);
}

void RecordingViewModel::setRealtimeOutput(bool realtime)
{
    setInput(m_inputs.realtimeOutput, realtime);
}

void RecordingViewModel::setDictationFromFile(bool fromFile)
{
    setInput(m_inputs.dictationFromFile, fromFile);
}

void RecordingViewModel::setShowModeSwitch(bool shown)
{
    setInput(m_inputs.showModeSwitch, shown);
}

void RecordingViewModel::setRealtimePhase(RealtimePhase phase)
{
    setInput(m_inputs.realtimePhase, phase);
}

void RecordingViewModel::setRealtimeText(const QString& confirmed, const QString& hypothesis)
{
    // The two texts are compared and reported as a pair, so a new hypothesis over the same
    // confirmed text still gives one signal carrying both.
    if (m_realtimeConfirmed == confirmed && m_realtimeHypothesis == hypothesis)
        return;
    m_realtimeConfirmed = confirmed;
    m_realtimeHypothesis = hypothesis;
    emit realtimeTextChanged(confirmed, hypothesis);
}

void RecordingViewModel::setMinimized(bool minimized)
{
    // Not a view state input: the display stays as it is, and RecordingView only reconsiders the
    // waveform flag.
    if (m_minimized == minimized)
        return;
    m_minimized = minimized;
    emit minimizedChanged();
}

void RecordingViewModel::setResultText(const QString& text)
{
    if (m_resultText == text)
        return;
    m_resultText = text;
    emit resultTextChanged();
}

void RecordingViewModel::setTranscribeProgress(int percent)
{
    if (m_transcribeProgress == percent)
        return;
    m_transcribeProgress = percent;
    emit transcribeProgressChanged();
}

void RecordingViewModel::setLevels(std::vector<int> levels)
{
    // Stored without comparison, so two equal sets of levels in a row give two signals.
    m_levels = std::move(levels);
    emit levelsChanged();
}

void RecordingViewModel::setKeyLabels(const QStringList& start, const QStringList& submit)
{
    if (m_startKeyLabels == start && m_submitKeyLabels == submit)
        return;
    m_startKeyLabels = start;
    m_submitKeyLabels = submit;
    emit keyLabelsChanged();
}

void RecordingViewModel::setWaveformVisible(bool visible)
{
    // RecordingView writes this on each display update, show and hide; the check keeps those
    // repeats from reaching the listeners.
    if (m_waveformVisible == visible)
        return;
    m_waveformVisible = visible;
    emit waveformVisibleChanged();
}

void RecordingViewModel::setCancelKeyLabels(const QStringList& labels)
{
    if (m_cancelKeyLabels == labels)
        return;
    m_cancelKeyLabels = labels;
    // Uses the bar's signal and not keyLabelsChanged, as the hint row shows only the start and
    // submit keys.
    emit bottomBarChanged();
}

void RecordingViewModel::setCancelArmed(bool armed)
{
    if (m_cancelArmed == armed)
        return;
    m_cancelArmed = armed;
    emit bottomBarChanged();
}

void RecordingViewModel::setModeLook(const ModeLook& look)
{
    if (m_modeLook == look)
        return;
    m_modeLook = look;
    emit bottomBarChanged();
}

void RecordingViewModel::setModeRows(const std::vector<ModeSwitchRow>& rows, const QString& activeKey)
{
    // A change of the active key alone is reported too, even with identical rows.
    if (m_modeRows == rows && m_activeModeKey == activeKey)
        return;
    m_modeRows = rows;
    m_activeModeKey = activeKey;
    emit modeRowsChanged();
}

void RecordingViewModel::setWarningPending(bool pending)
{
    if (m_warningPending == pending)
        return;
    m_warningPending = pending;
    emit bottomBarChanged();
}

void RecordingViewModel::setActiveAppIcon(const QIcon& icon)
{
    // QIcon has no equality operator, so only null over null can be recognised as no change.
    // Setting the same icon again still emits, and a null icon over a real one clears it.
    if (icon.isNull() && m_activeAppIcon.isNull())
        return;
    m_activeAppIcon = icon;
    emit bottomBarChanged();
}

void RecordingViewModel::setCapturedContext(const CapturedContext& context)
{
    if (m_capturedContext == context)
        return;
    m_capturedContext = context;
    emit capturedContextChanged();
}

BottomBarInputs RecordingViewModel::bottomBarInputs() const
{
    // Fills only what the model knows. RecordingView::updateBottomBar() adds the agent's draft and
    // question fields to this copy when a composer is attached.
    BottomBarInputs in;
    in.engineState = m_inputs.engineState;
    in.displayRequest = m_inputs.displayRequest;
    in.realtimeOutput = m_inputs.realtimeOutput;
    in.warningPending = m_warningPending;
    in.showModeSwitch = m_inputs.showModeSwitch;
    in.modeCount = m_modeLook.modeCount;
    in.velmModeType = m_modeLook.typesIntoFrontmostApp;
    in.hasActiveAppIcon = !m_activeAppIcon.isNull();
    return in;
}

} // namespace velm
