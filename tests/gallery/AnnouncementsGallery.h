#pragma once

#include "ContentViewsGallery.h"

namespace velm::gallery {

/// The feature announcement (its panel always dark), the inline video and
/// the onboarding toast stack in their states.
void shootAnnouncements(const ShootFunction& shoot, ColorScheme scheme);

} // namespace velm::gallery
