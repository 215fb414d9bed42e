#pragma once

#include "ViewGallery.h"

namespace velm::gallery {

/// The share sheet in each state of its link row (no link; creating, with
/// the band 0.2 s in and 1.19 s and 1.4 s into its final run; a copied live
/// link; an expired link; a policy error; the access menu open; no account),
/// the application search with results and with none, and the destination
/// row with its menu of a slot whose applications are not installed.
void shootMeetingShareSheet(const Shooter& shoot, ColorScheme scheme);

} // namespace velm::gallery
