#pragma once

#include "audio/RecorderPorts.h"

namespace velm {

class ApplicationState;
class ModeManager;
class RecordingSessionRegistry;

/// The history's session registry as the recorder sees it: the dictation's
/// folder and files, and the microphone gate. Any thread.
class HistoryRecorderSessions final : public RecorderSessionRegistry {
public:
    explicit HistoryRecorderSessions(RecordingSessionRegistry& registry) : m_registry(registry) {}
    std::shared_ptr<RecorderSession> dictation() const override;
    void setDictationMicActive(bool active) override;

private:
    RecordingSessionRegistry& m_registry;
};

/// The active mode's audio wishes. Read by the recorder on the main thread.
class ModeRecorderSource final : public RecorderModeSource {
public:
    explicit ModeRecorderSource(ModeManager& modes) : m_modes(modes) {}
    bool useSystemAudio() const override;
    std::optional<PlaybackSuppression> playbackBehavior() const override;
    QString defaultPlaybackBehavior() const override;

private:
    ModeManager& m_modes;
};

/// The application state the recorder reads and writes. Main thread.
class StateRecorderAdapter final : public RecorderApplicationState {
public:
    explicit StateRecorderAdapter(ApplicationState& state) : m_state(state) {}
    RecordingState recordingState() const override;
    void setPendingSilentMicWarning(std::optional<SilentMicWarning> warning) override;

private:
    ApplicationState& m_state;
};

} // namespace velm
