#pragma once

#include "ViewGallery.h"

namespace velm::gallery {

/// The meeting window's notes panes: the private notes (open, locked, at the
/// lock flash's peak) and the summary (placeholder, streaming, ready).
void shootMeetingNotes(const Shooter& shoot, ColorScheme scheme);

} // namespace velm::gallery
