#pragma once

namespace velm {

class ModeManager;
class ModelManager;
class UserDefaults;

/// The launch's decisions over stored preferences. Main thread.
namespace LaunchPreferences {

/// Written the first time the onboarding window shows on this machine.
inline constexpr auto kOnboardingShownKey = "onboardingShownBefore";

/// True when the onboarding is to be shown. An installation used before the
/// onboarding existed (launched before, never shown it, still on its first
/// step) counts as onboarded (stored); so does one launched before whose
/// active mode dictates with an engine the user set up by hand
/// (`speechEngineSetUp`), where the onboarding has nothing left to do.
bool onboardingNeeded(UserDefaults& defaults, bool speechEngineSetUp = false);
/// Whether the active mode's voice model can take a dictation now: this
/// build runs its engine, a local model's files are in place, a cloud model
/// is allowed and has what it needs (its key, or the product's account).
bool speechEngineSetUp(ModeManager& modes, const ModelManager& models, bool productAccountStored);
/// Records that the onboarding window has been shown.
void recordOnboardingShown(UserDefaults& defaults);

/// Upgrading users keep the sounds they had: "classic" is stored unless a
/// theme is stored already, this is the first launch, or sounds are off.
void migrateSoundTheme(UserDefaults& defaults);

} // namespace LaunchPreferences

} // namespace velm
