#pragma once

#include "ViewGallery.h"

namespace velm::gallery {

/// The empty meeting window frame over a desktop, with a compositing
/// manager (see-through corners) and without one (opaque, cut).
void shootMeetingWindow(const Shooter& shoot, ColorScheme scheme);

} // namespace velm::gallery
