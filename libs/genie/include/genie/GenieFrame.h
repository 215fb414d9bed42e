#pragma once

#include "genie/GenieRect.h"
#include "genie/GenieShadow.h"

#include <optional>

namespace genie {

/// Eased progress of a run: 0 before the clock starts (1 for an expand),
/// smoothstep of the elapsed fraction, held at the end value after
/// `duration`. 0 = window, 1 = pill. Single precision like the value the
/// renderer hands on.
float genieProgress(std::optional<double> startTime, double now, double duration, bool reverse);

/// What one frame of the warp is drawn with, in pixels where the renderer
/// needs pixels.
struct GenieFrameParameters {
    float resolutionWidth = 1;
    float resolutionHeight = 1;
    UnitRect windowRect;
    UnitRect pillRect;
    float progress = 0;
    float windowRadius = 0; ///< pixels
    float pillRadius = 0;   ///< pixels; 0 when none was given
    bool hasLaunch = false;
    bool pillHold = false;
    bool flipped = false;
    bool transposed = false;
    float shadowRadius = 0; ///< pixels
    float shadowYOffset = 0;
    float shadowOpacity = 0;
    float pillShadowRadius = 0;
    float pillShadowYOffset = 0;
    float pillShadowOpacity = 0;
    float rimOpacity = 0;
};

/// Inputs fixed when the overlay is built.
struct GenieRenderInputs {
    UnitRect windowRect;
    UnitRect pillRect;
    float overlayHeightPoints = 1;
    float windowRadiusPoints = 24;
    float pillRadiusPoints = 0; ///< 0 = none given
    bool pillHold = false;
    bool flipped = false;
    bool transposed = false;
    GenieShadow shadow = GenieShadow::keyWindow;
};

/// The frame's parameters: radii and shadow scaled by pixels per point
/// (drawable height ÷ overlay height), worked in single precision.
GenieFrameParameters genieFrameParameters(const GenieRenderInputs& inputs, float drawableWidth, float drawableHeight,
                                          float progress, bool hasLaunch);

/// A shadow value between the window's (progress 0) and the pill's (1).
struct ShadowAt {
    double radius = 0;
    double yOffset = 0;
    double opacity = 0;
};
ShadowAt shadowAt(const GenieShadow& shadow, double progress);

/// Overlay alpha once revealed: with the end fade it falls from 1 at
/// progress 0.75 to 0 at progress 1; without, 1.
double endFadeAlpha(double progress, bool endFade);

} // namespace genie
