#pragma once

#include "ContentViewsGallery.h"

namespace velm::gallery {

/// The dragged note's paper at set states of its simulation (drawn with
/// OpenGL off screen where a context can be made) and the tilting card
/// ghost at its tilt targets.
void shootPaperDrag(const ShootFunction& shoot, ColorScheme scheme);

} // namespace velm::gallery
