#pragma once

#include "ContentViewsGallery.h"

namespace velm::gallery {

/// The meetings tour's desktop scenes before and after the toast enters,
/// the end scene, the demo pill at its three widths and the embedded
/// meeting window in the record and summary steps.
void shootTourScenes(const ShootFunction& shoot, ColorScheme scheme);

} // namespace velm::gallery
