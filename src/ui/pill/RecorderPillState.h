#pragma once

#include "audio/RecorderPorts.h"
#include "audio/RecordingState.h"
#include "ui/recording/ModeSwitchView.h"
#include "util/SnapPoint.h"

#include <QObject>
#include <QString>

#include <optional>
#include <vector>

namespace velm {

/// What the recorder pill reads of the application (the recording state,
/// the recorder form, the snap point, the mode list flag, the silent
/// microphone warning, the live levels and the hint labels), mirrored into
/// it by the composition root, and the few values the pill writes back (the
/// chosen snap point, whether its waveform is on screen, the cleared result
/// text, the mode chosen in the aux panel). Main thread only.
class RecorderPillState : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    RecordingState recordingState() const { return m_recordingState; }
    void setRecordingState(RecordingState state);

    /// The pill form is chosen (the recorder shows as the pill).
    bool isMinimized() const { return m_isMinimized; }
    void setIsMinimized(bool minimized);
    /// The idle pill stays on screen as a thin bar.
    bool alwaysShowMiniRecorder() const { return m_alwaysShow; }
    void setAlwaysShowMiniRecorder(bool show);
    /// False only when the user turned the recorder view off explicitly.
    bool recordingViewEnabled() const { return m_recordingViewEnabled; }
    void setRecordingViewEnabled(bool enabled);
    bool isOnboardingPresented() const { return m_onboardingPresented; }
    void setOnboardingPresented(bool presented);

    qint64 snapPointID() const { return m_snapPointID; }
    std::optional<SnapPoint> activeSnapPoint() const { return m_activeSnapPoint; }
    /// Records `point` as the one the pill stands on; announces snapPointChosen.
    void chooseSnapPoint(const SnapPoint& point);
    /// Mirrors the stored id without announcing a choice.
    void setSnapPointID(qint64 id);

    bool isModeChangeShown() const { return m_isModeChangeShown; }
    void setIsModeChangeShown(bool shown);
    std::optional<SilentMicWarning> pendingSilentMicWarning() const { return m_warning; }
    void setPendingSilentMicWarning(std::optional<SilentMicWarning> warning);
    /// The recorder asks whether to discard the recording.
    bool isCancelPromptShown() const { return m_cancelPrompt; }
    void setCancelPromptShown(bool shown);

    const std::vector<int>& levels() const { return m_levels; }
    void setLevels(std::vector<int> levels);
    /// Written by the pill: its level waveform is on screen.
    bool waveformVisible() const { return m_waveformVisible; }
    void setWaveformVisible(bool visible);
    /// Written by the pill when a dictation starts.
    void clearResultText() { emit resultTextCleared(); }

    /// What the aux panel beside the pill shows.
    enum class AuxContent { none, modeSwitch, resultText };
    AuxContent auxContent() const { return m_auxContent; }
    void setAuxContent(AuxContent content);
    /// The last dictation's text, for the aux panel.
    QString resultText() const { return m_resultText; }
    void setResultText(const QString& text);
    /// The modes in their stored order and the active one's key.
    const std::vector<ModeSwitchRow>& modeRows() const { return m_modeRows; }
    QString activeModeKey() const { return m_activeModeKey; }
    void setModes(const std::vector<ModeSwitchRow>& rows, const QString& activeKey);
    /// Written by the aux panel: the user chose the mode `key`.
    void selectMode(const QString& key) { emit modeSelectionRequested(key); }

    /// Key-cap texts of the "changeMode" and "toggleRecording" shortcuts and
    /// the active mode's name and icon, for the hints.
    struct HintLabels {
        QString changeModeKeys;
        QString toggleRecordingKeys;
        QString activeModeName;
        QString activeModeIcon;
        bool operator==(const HintLabels&) const = default;
    };
    HintLabels hintLabels() const { return m_hintLabels; }
    void setHintLabels(const HintLabels& labels);

signals:
    void recordingStateChanged();
    /// The recorder form, always-show, the view switch or onboarding changed.
    void formChanged();
    void activeSnapPointChanged();
    /// The user's choice of point, to be stored.
    void snapPointChosen(qint64 id);
    void isModeChangeShownChanged();
    void pendingSilentMicWarningChanged();
    void cancelPromptShownChanged();
    void levelsChanged();
    void waveformVisibleChanged();
    void resultTextCleared();
    void hintLabelsChanged();
    void auxContentChanged();
    void resultTextChanged();
    void modesChanged();
    void modeSelectionRequested(const QString& key);

private:
    RecordingState m_recordingState = RecordingState::ready;
    bool m_isMinimized = false;
    bool m_alwaysShow = true;
    bool m_recordingViewEnabled = true;
    bool m_onboardingPresented = false;
    qint64 m_snapPointID = 0;
    std::optional<SnapPoint> m_activeSnapPoint;
    bool m_isModeChangeShown = false;
    std::optional<SilentMicWarning> m_warning;
    bool m_cancelPrompt = false;
    std::vector<int> m_levels;
    bool m_waveformVisible = false;
    HintLabels m_hintLabels;
    AuxContent m_auxContent = AuxContent::none;
    QString m_resultText;
    std::vector<ModeSwitchRow> m_modeRows;
    QString m_activeModeKey;
};

} // namespace velm
