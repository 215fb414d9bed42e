#pragma once

#include "audio/RecordingState.h"

#include <optional>

namespace velm {

/// The seven displays of the recording window.
enum class RecordingViewState { modeSwitch, wave, print, cancel, ready, realtime, agentPendingSend };

/// What the application state asks the window to show over the engine's own
/// display (the application's display state, mirrored here so that views
/// need nothing of the application).
enum class RecordingDisplayRequest { modeSwitch, resultText, cancelRecording, agentPendingSend };

/// The phase of the realtime display after streaming stopped.
enum class RealtimePhase { inactive, finalizing, completed };

/// Everything the display choice depends on.
struct RecordingViewInputs {
    bool showModeSwitch = false;
    std::optional<RecordingDisplayRequest> displayRequest;
    bool realtimeOutput = false; ///< the active mode streams its text
    RecordingState engineState = RecordingState::ready;
    RealtimePhase realtimePhase = RealtimePhase::inactive;
    bool dictationFromFile = false; ///< the current dictation transcribes a file
};

/// The display the window shows; the first rule that holds wins.
RecordingViewState chooseRecordingViewState(const RecordingViewInputs& inputs);

} // namespace velm
