#pragma once

#include "ViewGallery.h"

namespace velm::gallery {

/// The summary templates editor: the built-in template changed (with its
/// reset button), a custom template, a suggestion previewed, the compact
/// layout, the icon grid open, the delete question, a blank prompt that
/// cannot be applied, and the empty state.
void shootMeetingTemplates(const Shooter& shoot, ColorScheme scheme);

} // namespace velm::gallery
