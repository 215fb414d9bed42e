#pragma once

#include "ViewGallery.h"

namespace velm::gallery {

/// The meetings tour window at every step with its controls, the record
/// step with system audio granted and not available, and the wordmark half
/// revealed.
void shootMeetingsTour(const Shooter& shoot, ColorScheme scheme);

} // namespace velm::gallery
