#pragma once

#include "ViewGallery.h"

namespace velm::gallery {

/// The meeting toolbar idle, recording, paused, processing and in review,
/// 900 and 440 points wide, and its end and discard questions.
void shootMeetingToolbar(const Shooter& shoot, ColorScheme scheme);

} // namespace velm::gallery
