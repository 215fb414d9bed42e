/*
 * Turns the clock into eased progress, and a progress value into the shadow and the overlay's
 * fade.
 */
#include "genie/GenieFrame.h"

#include "genie/GenieOutline.h"

#include <algorithm>

namespace genie {

float genieProgress(std::optional<double> startTime, double now, double duration, bool reverse)
{
    double t = 0;
    if (startTime)
        t = duration > 0 ? std::min((now - *startTime) / duration, 1.0) : 1.0;
    t = std::max(t, 0.0);
    const float eased = float(t * t * (3 - 2 * t));
    return reverse ? 1.0f - eased : eased;
}

ShadowAt shadowAt(const GenieShadow& shadow, double progress)
{
    const double k = smooth(progress);
    auto mix = [k](double a, double b) { return a + (b - a) * k; };
    return {mix(shadow.radius, shadow.pillEnd.radius), mix(shadow.yOffset, shadow.pillEnd.yOffset),
            mix(shadow.opacity, shadow.pillEnd.opacity)};
}

double endFadeAlpha(double progress, bool endFade)
{
    // Stretches 0.75…1 to 0…1; smooth clamps anything earlier to 0, so alpha stays 1 until then.
    // Progress 0.875 gives 0.5.
    return endFade ? 1 - smooth((progress - 0.75) * 4) : 1.0;
}

} // namespace genie
