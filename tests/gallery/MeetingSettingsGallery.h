#pragma once

#include "ViewGallery.h"

namespace velm::gallery {

/// The meeting settings sheet in its side sheet: at rest, with the custom
/// models open, and with the live meeting's notice under the switch.
void shootMeetingSettings(const Shooter& shoot, ColorScheme scheme);

} // namespace velm::gallery
