#pragma once

#include "audio/RecorderPorts.h"
#include "util/SnapPoint.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <optional>

namespace velm {

class NotificationCenter;
class UserDefaults;

/// The state shared by the recording control, the hot-key handlers, the
/// recording window, the recorder pill and the settings window. Views bind
/// to the published properties; services write them. Main thread only.
class ApplicationState : public QObject {
    Q_OBJECT
public:
    /// What the recording window shows in place of its normal content.
    enum class DisplayState { modeSwitch, resultText, cancelRecording, agentPendingSend };
    /// How the current recording was started.
    enum class RecordingType { toggle, pushToTalk, clickToTalk, modeShortcut };

    static constexpr double kDefaultAgentContentWidth = 429;
    static constexpr auto kIsMinimizedKey = "isMinimized";
    static constexpr auto kAlwaysShowMiniRecorderKey = "alwaysShowMiniRecorder";
    static constexpr auto kSnapPointIDKey = "snapPointID";

    /// Reads the persisted values from `defaults` and mirrors the dictation
    /// engine's state from `bus`.
    ApplicationState(UserDefaults& defaults, NotificationCenter& bus, QObject* parent = nullptr);

    // Published: each change is announced through its signal.
    double agentContentWidth() const { return m_agentContentWidth; }
    void setAgentContentWidth(double width);
    std::optional<DisplayState> displayState() const { return m_displayState; }
    void setDisplayState(std::optional<DisplayState> state);
    QString pendingSettingsTab() const { return m_pendingSettingsTab; } ///< Empty: none.
    void setPendingSettingsTab(const QString& tab);
    bool pendingMeetingAgentSettings() const { return m_pendingMeetingAgentSettings; }
    void setPendingMeetingAgentSettings(bool pending);
    QString pendingSuggestedModeID() const { return m_pendingSuggestedModeID; } ///< Empty: none.
    void setPendingSuggestedModeID(const QString& id);
    QString currentSettingsTab() const { return m_currentSettingsTab; }
    void setCurrentSettingsTab(const QString& tab);
    bool settingsSidebarCollapsed() const { return m_settingsSidebarCollapsed; }
    void setSettingsSidebarCollapsed(bool collapsed);
    bool isMinimized() const { return m_isMinimized; }
    void setIsMinimized(bool minimized); ///< Also persisted.
    bool alwaysShowMiniRecorder() const { return m_alwaysShowMiniRecorder; }
    void setAlwaysShowMiniRecorder(bool show); ///< Also persisted.
    int snapPointID() const { return m_snapPointID; }
    void setSnapPointID(int id); ///< Also persisted.
    RecordingState recordingState() const { return m_recordingState; }
    void setRecordingState(RecordingState state);
    QString resultText() const { return m_resultText; }
    void setResultText(const QString& text);
    bool isModeChangeShown() const { return m_isModeChangeShown; }
    void setIsModeChangeShown(bool shown);
    std::optional<SilentMicWarning> pendingSilentMicWarning() const { return m_pendingSilentMicWarning; }
    void setPendingSilentMicWarning(std::optional<SilentMicWarning> warning);
    /// Texts captured from the clipboard and the selection as context for the
    /// current dictation; empty when nothing was captured.
    QString activeClipboardContent() const { return m_activeClipboardContent; }
    void setActiveClipboardContent(const QString& text);
    QString activeSelectionContent() const { return m_activeSelectionContent; }
    void setActiveSelectionContent(const QString& text);

    // Not published: plain state read when needed.
    bool isOnboardingPresented = false;
    /// The onboarding's practice step shows the recording in its own pill.
    bool isOnboardingPracticeShown = false;
    /// The onboarding shows the recording itself: the recording window and the
    /// recorder pill stay away. Any other dictation during the onboarding shows
    /// them, so that the user sees that the microphone records.
    bool onboardingShowsRecording() const { return isOnboardingPresented && isOnboardingPracticeShown; }
    QDateTime lastCompletionTime;  ///< Invalid: the distant past.
    qint64 recordingStartedAt = 0; ///< Milliseconds of Unix time.
    std::optional<RecordingType> recordingActiveType;
    std::optional<QString> recordingActiveModeKey;
    bool isRecordingWindowVisible = false;
    /// The snap point the recorder pill stands on; none before it was placed.
    std::optional<SnapPoint> activeSnapPoint;

signals:
    void agentContentWidthChanged();
    void displayStateChanged();
    void pendingSettingsTabChanged();
    void pendingMeetingAgentSettingsChanged();
    void pendingSuggestedModeIDChanged();
    void currentSettingsTabChanged();
    void settingsSidebarCollapsedChanged();
    void isMinimizedChanged();
    void alwaysShowMiniRecorderChanged();
    void snapPointIDChanged();
    void recordingStateChanged();
    void resultTextChanged();
    void isModeChangeShownChanged();
    void pendingSilentMicWarningChanged();
    void activeClipboardContentChanged();
    void activeSelectionContentChanged();

private:
    UserDefaults& m_defaults;
    double m_agentContentWidth = kDefaultAgentContentWidth;
    std::optional<DisplayState> m_displayState;
    QString m_pendingSettingsTab;
    bool m_pendingMeetingAgentSettings = false;
    QString m_pendingSuggestedModeID;
    QString m_currentSettingsTab = QStringLiteral("home");
    bool m_settingsSidebarCollapsed = false;
    bool m_isMinimized = false;
    bool m_alwaysShowMiniRecorder = true;
    int m_snapPointID = 0;
    RecordingState m_recordingState = RecordingState::ready;
    QString m_resultText;
    bool m_isModeChangeShown = false;
    std::optional<SilentMicWarning> m_pendingSilentMicWarning;
    QString m_activeClipboardContent;
    QString m_activeSelectionContent;
};

} // namespace velm
