#pragma once

#include "ViewGallery.h"

namespace velm::gallery {

/// The glow on the processor at a fixed time: the meeting window's
/// processing glow along the bottom edge, and a card's glowing border.
void shootAurora(const Shooter& shoot, ColorScheme scheme);

} // namespace velm::gallery
