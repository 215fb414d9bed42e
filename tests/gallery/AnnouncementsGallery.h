#pragma once

#include "ContentViewsGallery.h"

namespace velm::gallery {

/// The feature announcement (dark only: it is always dark), the inline
/// video and the onboarding toast stack in their states.
void shootAnnouncements(const ShootFunction& shoot, ColorScheme scheme);

} // namespace velm::gallery
