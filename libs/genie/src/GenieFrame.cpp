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

GenieFrameParameters genieFrameParameters(const GenieRenderInputs& in, float drawableWidth, float drawableHeight,
                                          float progress, bool hasLaunch)
{
    GenieFrameParameters f;
    f.resolutionWidth = drawableWidth;
    f.resolutionHeight = drawableHeight;
    f.windowRect = in.windowRect;
    f.pillRect = in.pillRect;
    f.progress = progress;
    const float scale = drawableHeight / in.overlayHeightPoints;
    f.windowRadius = in.windowRadiusPoints * scale;
    f.pillRadius = in.pillRadiusPoints > 0 ? in.pillRadiusPoints * scale : 0.0f;
    f.hasLaunch = hasLaunch;
    f.pillHold = in.pillHold;
    f.flipped = in.flipped;
    f.transposed = in.transposed;
    f.shadowRadius = float(in.shadow.radius) * scale;
    f.shadowYOffset = float(in.shadow.yOffset) * scale;
    f.shadowOpacity = float(in.shadow.opacity);
    f.pillShadowRadius = float(in.shadow.pillEnd.radius) * scale;
    f.pillShadowYOffset = float(in.shadow.pillEnd.yOffset) * scale;
    f.pillShadowOpacity = float(in.shadow.pillEnd.opacity);
    f.rimOpacity = float(in.shadow.rimOpacity);
    return f;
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
    return endFade ? 1 - smooth((progress - 0.75) * 4) : 1.0;
}

} // namespace genie
