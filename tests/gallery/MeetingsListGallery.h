#pragma once

#include "ViewGallery.h"

namespace velm::gallery {

/// The settings window's Meetings page: the list with the live card (at
/// rest and hovered), rows at rest, hovered and with search matches, the
/// suggestion popup, and each empty state.
void shootMeetingsList(const Shooter& shoot, ColorScheme scheme);

} // namespace velm::gallery
