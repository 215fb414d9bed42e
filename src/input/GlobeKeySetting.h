#pragma once

namespace velm {

/// The desktop's own action for the Globe (Fn) key. This desktop keeps no
/// such action: the functions are reported absent, the usage type reads as
/// unknown (4), and overriding it does nothing, which is the path the
/// settings tip and the shortcut manager take when the functions are missing.
bool globeKeyFunctionsAvailable();
int globeKeyUsageType();
void applyGlobeKeyOverride(bool fnKeyShortcutPresent);

} // namespace velm
