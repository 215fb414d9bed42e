/*
 * Maps the recording window's inputs to one display through an ordered chain of tests, where the
 * first match returns. The mode switch and two of the display requests outrank the engine's state,
 * and the realtime tests come before the plain wave, ready and print ones, so moving a test
 * changes what is shown.
 */
#include "ui/recording/RecordingViewState.h"

namespace velm {

RecordingViewState chooseRecordingViewState(const RecordingViewInputs& in)
{
    if (in.showModeSwitch)
        return RecordingViewState::modeSwitch;
    if (in.displayRequest == RecordingDisplayRequest::cancelRecording)
        return RecordingViewState::cancel;
    if (in.displayRequest == RecordingDisplayRequest::agentPendingSend)
        return RecordingViewState::agentPendingSend;
    const RecordingState state = in.engineState;
    const bool capturing = state == RecordingState::recording || state == RecordingState::initializing;
    if (in.realtimeOutput && capturing)
        return RecordingViewState::realtime;
    // Keeps the streamed text up once capturing is over: with phase finalizing and state ready,
    // this returns realtime before the ready test below is reached.
    if (in.realtimePhase != RealtimePhase::inactive && !in.dictationFromFile)
        return RecordingViewState::realtime;
    if (in.realtimeOutput && state == RecordingState::processing && !in.dictationFromFile)
        return RecordingViewState::realtime;
    if (capturing || state == RecordingState::processing)
        return RecordingViewState::wave;
    if (state == RecordingState::ready)
        return RecordingViewState::ready;
    if (state == RecordingState::printing || state == RecordingState::complete)
        return RecordingViewState::print;
    return RecordingViewState::wave;
}

} // namespace velm
