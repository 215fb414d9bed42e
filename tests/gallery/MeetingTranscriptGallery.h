#pragma once

#include "ContentViewsGallery.h"

namespace velm::gallery {

/// The meeting transcript list: live (revealing, a chunk fading, a block
/// entering, listening), review with the played word, search with and
/// without results, the block menu, the naming field, the identifying
/// placeholder and unattributed blocks.
void shootMeetingTranscript(const ShootFunction& shoot, ColorScheme scheme);

} // namespace velm::gallery
