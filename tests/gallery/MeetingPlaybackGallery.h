#pragma once

#include "ViewGallery.h"

namespace velm::gallery {

/// The playback pill of a finished meeting (playing, paused, scrubbing with
/// the lens at 30 % and 70 %, at 2x, unavailable) and the toolbar's mini
/// waveform (speech on the microphone, on the system channel, muted).
void shootMeetingPlayback(const Shooter& shoot, ColorScheme scheme);

} // namespace velm::gallery
