#pragma once

#include "ui/aurora/AuroraConfig.h"

#include <array>

namespace velm {

/// The glow's inner, middle and outer colours for the light or the dark
/// appearance. Every aurora takes its appearance colours from here.
std::array<AuroraRgb, 3> auroraPalette(bool light);

} // namespace velm
