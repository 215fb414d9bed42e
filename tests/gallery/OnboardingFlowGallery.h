#pragma once

#include "ContentViewsGallery.h"

namespace velm::gallery {

/// The onboarding window's steps in their states, on fakes.
void shootOnboardingFlow(const ShootFunction& shoot, ColorScheme scheme);

} // namespace velm::gallery
