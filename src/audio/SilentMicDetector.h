#pragma once

#include <QDateTime>

#include <optional>
#include <span>

namespace velm {

/// Notices a microphone that delivers only silence: after arming, when the
/// peak of every buffer in the window stayed below the threshold, the
/// warning is raised; the first loud enough buffer clears it. A plain value
/// with no clock of its own; the owner serialises its calls.
struct SilentMicDetector {
    double window = 0;              ///< seconds
    float amplitudeThreshold = 0;
    std::optional<QDateTime> windowEndsAt; ///< none: not armed
    float peakAmplitudeInWindow = 0;
    bool isWarning = false;

    SilentMicDetector(double window, float amplitudeThreshold);

    static SilentMicDetector dictation() { return SilentMicDetector(3.0, 0.0018f); }
    static SilentMicDetector meeting() { return SilentMicDetector(30.0, 0.00001f); }

    void arm(const QDateTime& now);
    void reset();
    /// True exactly when isWarning changed.
    bool process(std::span<const float> samples, const QDateTime& now);
};

} // namespace velm
