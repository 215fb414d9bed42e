#pragma once

namespace velm {

/// Registers the interfaces of the kit's own painted controls (buttons,
/// toggles, the segmented picker); KitAccessibility::install runs it.
void registerKitControlInterfaces();

} // namespace velm
