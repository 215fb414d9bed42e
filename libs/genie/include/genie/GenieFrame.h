#pragma once

#include "genie/GenieShadow.h"

#include <optional>

namespace genie {

/// Eased progress of a run: 0 before the clock starts (1 for an expand),
/// smoothstep of the elapsed fraction, held at the end value after
/// `duration`. 0 = window, 1 = pill. Single precision like the value the
/// renderer hands on.
float genieProgress(std::optional<double> startTime, double now, double duration, bool reverse);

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
