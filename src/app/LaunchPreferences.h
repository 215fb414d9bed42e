#pragma once

namespace velm {

class UserDefaults;

/// The launch's decisions over stored preferences. Main thread.
namespace LaunchPreferences {

/// True when the onboarding is to be shown. An installation used before whose
/// onboarding never got past its first step counts as onboarded (stored).
bool onboardingNeeded(UserDefaults& defaults);

/// Upgrading users keep the sounds they had: "classic" is stored unless a
/// theme is stored already, this is the first launch, or sounds are off.
void migrateSoundTheme(UserDefaults& defaults);

} // namespace LaunchPreferences

} // namespace velm
