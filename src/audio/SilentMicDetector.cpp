/*
 * Keeps the loudest absolute sample seen since arm() and gives its verdict on the first buffer
 * that arrives at or after the window's end. No timer runs, so without buffers no warning is
 * raised.
 */
#include "audio/SilentMicDetector.h"

#include <cmath>

namespace velm {

SilentMicDetector::SilentMicDetector(double windowSeconds, float threshold)
    : window(windowSeconds), amplitudeThreshold(threshold)
{
}

void SilentMicDetector::arm(const QDateTime& now)
{
    windowEndsAt = now.addMSecs(qint64(std::llround(window * 1000)));
    peakAmplitudeInWindow = 0;
    isWarning = false;
}

void SilentMicDetector::reset()
{
    windowEndsAt.reset();
    peakAmplitudeInWindow = 0;
    isWarning = false;
}

bool SilentMicDetector::process(std::span<const float> samples, const QDateTime& now)
{
    if (!windowEndsAt && !isWarning)
        return false;
    float peak = 0;
    // fmax passes over a NaN sample and keeps the peak found so far.
    for (float s : samples)
        peak = std::fmax(peak, std::fabs(s));
    if (isWarning) {
        if (peak >= amplitudeThreshold) {
            isWarning = false;
            return true;
        }
        return false;
    }
    peakAmplitudeInWindow = std::fmax(peakAmplitudeInWindow, peak);
    if (now >= *windowEndsAt) {
        // Disarming makes the verdict final: after a loud window, later silence raises nothing
        // until arm() is called again.
        windowEndsAt.reset();
        if (peakAmplitudeInWindow < amplitudeThreshold) {
            isWarning = true;
            return true;
        }
    }
    return false;
}

} // namespace velm
