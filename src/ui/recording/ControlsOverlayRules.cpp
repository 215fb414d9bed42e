/*
 * Decides which overlay controls a recording display shows, from the arguments alone and with no
 * stored state.
 */
#include "ui/recording/ControlsOverlayRules.h"

namespace velm::ControlsOverlayRules {

bool attachedIn(RecordingViewState display)
{
    return display != RecordingViewState::modeSwitch && display != RecordingViewState::agentPendingSend;
}

bool clipboardEnabledIn(RecordingViewState display)
{
    return display != RecordingViewState::print;
}

bool minimizeShown(bool overlayHovered, bool resultTextEmpty, RecordingState engineState)
{
    if (overlayHovered)
        return true;
    // Without hover both halves must hold: a complete recording with an empty result text still
    // hides the control.
    const bool finished = engineState == RecordingState::printing || engineState == RecordingState::complete;
    return !resultTextEmpty && finished;
}

bool clipboardChipShown(const ClipboardChipInputs& in)
{
    // Every group must hold, so a false clipboardEnabled hides the chip even when text was
    // captured.
    return in.clipboardEnabled && in.usesLanguageModel && !in.realtimeOutput &&
           (in.contextFromClipboard || in.contextFromSelection) &&
           (in.clipboardTextCaptured || in.selectionTextCaptured);
}

} // namespace velm::ControlsOverlayRules
