#pragma once

#include "ViewGallery.h"

namespace velm::gallery {

/// The meetings tour's detection picker on each segment and its calendar
/// row not yet asked, refused and connected.
void shootMeetingsTourFlow(const Shooter& shoot, ColorScheme scheme);

} // namespace velm::gallery
