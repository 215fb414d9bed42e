#pragma once

#include "ViewGallery.h"

namespace velm::gallery {

/// The meeting settings sheet's Notifications card (each detection mode,
/// the calendar off, on and not found) and its Agents card before and
/// after a copy.
void shootMeetingSettingsCards(const Shooter& shoot, ColorScheme scheme);

} // namespace velm::gallery
