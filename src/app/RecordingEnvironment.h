#pragma once

#include "modes/Mode.h"

#include <QCoroTask>
#include <QString>

#include <optional>

namespace velm {

/// The frontmost application as the mode choice needs it.
struct FrontmostContext {
    QString applicationName;
    QString pageURL; ///< Empty unless a known browser shows a page.
};

/// What recording control needs from the parts around it: the recorder, the
/// accessibility reader, the mode manager, the shortcuts, the windows and the
/// coding-agent companion. The composition root adapts the real services;
/// tests use a fake. Main thread only.
class RecordingEnvironment {
public:
    virtual ~RecordingEnvironment() = default;

    // Recorder
    virtual bool isMicrophoneAuthorized() = 0;
    /// Starts the input device without claiming it for a recording (claim false).
    virtual void startMicrophone(bool claim) = 0;

    // Accessibility
    virtual QCoro::Task<std::optional<FrontmostContext>> frontmostApplication() = 0;
    /// The focused element's selection; throws when it cannot be read.
    virtual QCoro::Task<std::optional<QString>> selectedText() = 0;

    // Modes
    virtual Mode activeMode() = 0;
    virtual std::optional<Mode> modeForURL(const QString& url) = 0;
    virtual std::optional<Mode> modeForApplication(const QString& applicationName) = 0;
    virtual QString lastSelectedModeKey() = 0;
    virtual void activateMode(const QString& key, bool notify) = 0;

    // Global shortcuts ("cancelRecording", "actionSubmit")
    virtual void setShortcutActive(const QString& name, bool active) = 0;

    // Windows
    /// The recording window preference, false while the onboarding is on screen.
    virtual bool recordingViewEnabled() = 0;
    virtual void presentRecordingView() = 0;
    /// Sets up the recorder pill and brings it to the front.
    virtual void showRecorderPill() = 0;
    virtual void closeRecordingWindow() = 0;
    virtual void setModeChangeShown(bool shown) = 0;

    // Coding-agent companion
    virtual bool hasActiveAgentSessions() = 0;
    virtual void setWasAgentModeAtRecordingStart(bool wasAgentMode) = 0;
    /// Activates the application and puts the focus in the reply field.
    virtual void focusAgentReply() = 0;
    virtual void cancelAgentSend() = 0;

    // Context and neighbours of a dictation
    virtual void prefetchPasteContext() = 0;
    /// The clipboard text when it changed within `seconds`, else empty.
    virtual QString recentClipboardText(double seconds) = 0;
    virtual void endVocabularySession(const QString& reason) = 0;
    /// Opens the streaming connection of a realtime voice model early.
    virtual void preloadRealtimeConnection(const Mode& mode, bool wasAgentMode) = 0;
    virtual void showCriticalAlert(const QString& message, const QString& informativeText) = 0;
};

} // namespace velm
