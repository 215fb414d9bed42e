#pragma once

#include <QString>
#include <QVariant>

namespace velm {

class UserDefaults;

/// The onboarding's steps and its stored progress.
namespace OnboardingSteps {

inline constexpr auto kProgressKey = "onboardingProgress";
inline constexpr auto kCompletedKey = "completedOnboarding";

enum class Page { welcome, permissions, audioDevice, shortcut, dictationSetup };

/// The stored step as a number; none when it is not a whole number.
std::optional<qint64> storedProgress(const UserDefaults& defaults);
/// The page of a stored step: 0…4 in order; anything else (negative, above
/// 4, not a number) shows the welcome page.
Page pageFor(std::optional<qint64> progress);
/// Whether the stored step lies outside 0…4.
bool isOutOfRange(std::optional<qint64> progress);

} // namespace OnboardingSteps

} // namespace velm
