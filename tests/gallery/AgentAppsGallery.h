#pragma once

#include "SoundAdvancedGallery.h"

namespace velm::gallery {

/// The Agent Plugins rows on the real installer with stand-in agents on a
/// temporary home (failed, installing, installed, not available on Linux),
/// and the meeting agent panel: no agents, connecting, connected, failed and
/// the companion program not available on Linux.
void shootAgentApps(const SoundAdvancedShootFunction& shoot, ColorScheme scheme);

} // namespace velm::gallery
