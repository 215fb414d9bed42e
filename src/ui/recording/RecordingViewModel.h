#pragma once

#include "ui/recording/BottomBarRules.h"
#include "ui/recording/ModeSwitchView.h"
#include "ui/recording/RecordingViewState.h"

#include <QIcon>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace velm {

/// What the recording window shows, as the window's controller publishes it
/// from the engine, the application state, the modes and the shortcuts; and
/// the one value the window hands back (whether a waveform is on screen).
/// Main thread only.
class RecordingViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString resultText READ resultText WRITE setResultText NOTIFY resultTextChanged)
    Q_PROPERTY(
        int transcribeProgress READ transcribeProgress WRITE setTranscribeProgress NOTIFY transcribeProgressChanged)
    Q_PROPERTY(bool waveformVisible READ waveformVisible WRITE setWaveformVisible NOTIFY waveformVisibleChanged)
public:
    using QObject::QObject;

    RecordingState recordingState() const { return m_inputs.engineState; }
    void setRecordingState(RecordingState state);
    std::optional<RecordingDisplayRequest> displayRequest() const { return m_inputs.displayRequest; }
    void setDisplayRequest(std::optional<RecordingDisplayRequest> request);
    bool realtimeOutput() const { return m_inputs.realtimeOutput; }
    void setRealtimeOutput(bool realtime);
    bool dictationFromFile() const { return m_inputs.dictationFromFile; }
    void setDictationFromFile(bool fromFile);
    bool showModeSwitch() const { return m_inputs.showModeSwitch; }
    /// Set by the realtime area as streaming ends and the result arrives.
    RealtimePhase realtimePhase() const { return m_inputs.realtimePhase; }
    void setRealtimePhase(RealtimePhase phase);
    void setShowModeSwitch(bool shown);
    /// The display the window shows now.
    RecordingViewState viewState() const { return chooseRecordingViewState(m_inputs); }

    bool isMinimized() const { return m_minimized; }
    void setMinimized(bool minimized);

    QString resultText() const { return m_resultText; }
    void setResultText(const QString& text);
    /// The streamed transcript: the confirmed text and the hypothesis after it.
    QString realtimeConfirmedText() const { return m_realtimeConfirmed; }
    QString realtimeHypothesisText() const { return m_realtimeHypothesis; }
    void setRealtimeText(const QString& confirmed, const QString& hypothesis);

    /// Percent of the recording transcribed so far while processing.
    int transcribeProgress() const { return m_transcribeProgress; }
    void setTranscribeProgress(int percent);

    /// The latest live input levels (the recorder's list, 100 values).
    const std::vector<int>& levels() const { return m_levels; }
    void setLevels(std::vector<int> levels);

    /// Key-cap texts of the start shortcut and of the submit shortcut.
    QStringList startKeyLabels() const { return m_startKeyLabels; }
    QStringList submitKeyLabels() const { return m_submitKeyLabels; }
    void setKeyLabels(const QStringList& start, const QStringList& submit);

    /// Key-cap texts of the cancel shortcut, and whether its first tap of a
    /// double tap has been seen.
    QStringList cancelKeyLabels() const { return m_cancelKeyLabels; }
    void setCancelKeyLabels(const QStringList& labels);
    bool cancelArmed() const { return m_cancelArmed; }
    void setCancelArmed(bool armed);

    /// The active mode as the bottom bar names it.
    struct ModeLook {
        QString name;
        QString symbolName;
        int modeCount = 0;
        bool typesIntoFrontmostApp = false;
        bool operator==(const ModeLook&) const = default;
    };
    ModeLook modeLook() const { return m_modeLook; }
    void setModeLook(const ModeLook& look);
    /// The picture of the application the text goes to; null when it has none.
    QIcon activeAppIcon() const { return m_activeAppIcon; }
    void setActiveAppIcon(const QIcon& icon);
    /// The modes the switcher lists, in the user's order, and the active one.
    const std::vector<ModeSwitchRow>& modeRows() const { return m_modeRows; }
    QString activeModeKey() const { return m_activeModeKey; }
    void setModeRows(const std::vector<ModeSwitchRow>& rows, const QString& activeKey);

    /// The active mode's use of captured context and whether any was captured,
    /// for the clipboard chip.
    struct CapturedContext {
        bool usesLanguageModel = false;
        bool fromClipboard = false;
        bool fromSelection = false;
        bool clipboardTextCaptured = false;
        bool selectionTextCaptured = false;
        bool operator==(const CapturedContext&) const = default;
    };
    CapturedContext capturedContext() const { return m_capturedContext; }
    void setCapturedContext(const CapturedContext& context);

    /// The silent-microphone warning is up.
    bool warningPending() const { return m_warningPending; }
    void setWarningPending(bool pending);
    /// What the bottom bar decides from.
    BottomBarInputs bottomBarInputs() const;

    /// Written by the window: a waveform is on screen, so levels are wanted.
    bool waveformVisible() const { return m_waveformVisible; }
    void setWaveformVisible(bool visible);

signals:
    /// Any input of the display choice changed.
    void viewStateInputsChanged();
    void minimizedChanged();
    void resultTextChanged();
    /// Both parts of the streamed transcript, as one change.
    void realtimeTextChanged(const QString& confirmed, const QString& hypothesis);
    void transcribeProgressChanged();
    void levelsChanged();
    void keyLabelsChanged();
    void waveformVisibleChanged();
    /// The mode look, the warning, the cancel labels or arming changed.
    void bottomBarChanged();
    void modeRowsChanged();
    void capturedContextChanged();

private:
    template <typename T> void setInput(T& field, const T& value);

    RecordingViewInputs m_inputs;
    bool m_minimized = false;
    QString m_resultText;
    QString m_realtimeConfirmed;
    QString m_realtimeHypothesis;
    int m_transcribeProgress = 0;
    std::vector<int> m_levels;
    QStringList m_startKeyLabels;
    QStringList m_submitKeyLabels;
    bool m_waveformVisible = false;
    QStringList m_cancelKeyLabels;
    bool m_cancelArmed = false;
    ModeLook m_modeLook;
    std::vector<ModeSwitchRow> m_modeRows;
    QString m_activeModeKey;
    bool m_warningPending = false;
    QIcon m_activeAppIcon;
    CapturedContext m_capturedContext;
};

} // namespace velm
