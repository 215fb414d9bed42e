#pragma once

namespace velm {

class UserDefaults;

/// The launch's decisions over stored preferences. Main thread.
namespace LaunchPreferences {

/// Written the first time the onboarding window shows on this machine.
inline constexpr auto kOnboardingShownKey = "onboardingShownBefore";

/// True when the onboarding is to be shown. An installation used before the
/// onboarding existed (launched before, never shown it, still on its first
/// step) counts as onboarded (stored).
bool onboardingNeeded(UserDefaults& defaults);
/// Records that the onboarding window has been shown.
void recordOnboardingShown(UserDefaults& defaults);

/// Upgrading users keep the sounds they had: "classic" is stored unless a
/// theme is stored already, this is the first launch, or sounds are off.
void migrateSoundTheme(UserDefaults& defaults);

} // namespace LaunchPreferences

} // namespace velm
