#pragma once

#include "audio/RecordingState.h"
#include "ui/recording/RecordingViewState.h"

namespace velm {

/// What decides whether the clipboard chip shows: the host's permission, the
/// active mode's use of context, and whether any context text was captured.
struct ClipboardChipInputs {
    bool clipboardEnabled = true; ///< false while the result text is shown
    bool usesLanguageModel = false;
    bool realtimeOutput = false;
    bool contextFromClipboard = false;
    bool contextFromSelection = false;
    bool clipboardTextCaptured = false;
    bool selectionTextCaptured = false;
    bool operator==(const ClipboardChipInputs&) const = default;
};

/// The visibility rules of the controls laid over the top of the recording
/// window: the minimise control at the top right, the clipboard chip at the
/// top left.
namespace ControlsOverlayRules {

/// Whether a display carries the overlay at all.
bool attachedIn(RecordingViewState display);
/// The host lets the chip show in every display but the result text's.
bool clipboardEnabledIn(RecordingViewState display);
/// Shown on hover, or while a finished result is on screen.
bool minimizeShown(bool overlayHovered, bool resultTextEmpty, RecordingState engineState);
/// Shown while the active mode gives captured context text to its language
/// model (and does not stream its output).
bool clipboardChipShown(const ClipboardChipInputs& inputs);

} // namespace ControlsOverlayRules

} // namespace velm
