#pragma once

namespace velm {

/// One voice-activity span as the native detector reports it: sample
/// positions at the detector's rate, end exclusive. Same layout as the native
/// library's span record, so an array of them is copied element for element.
struct SpeechSpan {
    float start = 0;
    float end = 0;

    float duration() const { return end - start; }
    bool operator==(const SpeechSpan&) const = default;
};

} // namespace velm
