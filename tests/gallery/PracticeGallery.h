#pragma once

#include "ContentViewsGallery.h"

namespace velm::gallery {

/// The drawn keyboard (choosing, zoomed hero keys, a held key, the lock-in
/// ring half way, every face kind) and the practice chat in its states.
void shootPractice(const ShootFunction& shoot, ColorScheme scheme);

} // namespace velm::gallery
