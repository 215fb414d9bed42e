#pragma once

#include "ContentViewsGallery.h"

namespace velm::gallery {

/// The meeting note's card at rest, lifted and copied, the round
/// destination buttons, the note export panel and the floating note panel.
void shootNoteCard(const ShootFunction& shoot, ColorScheme scheme);

} // namespace velm::gallery
