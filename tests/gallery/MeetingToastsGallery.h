#pragma once

#include "ContentViewsGallery.h"

namespace velm::gallery {

/// The meeting toast in each of its states, its split button and close
/// button, the toast mid-entrance, and the window buttons.
void shootMeetingToasts(const ShootFunction& shoot, ColorScheme scheme);

} // namespace velm::gallery
