#pragma once

#include <QVariant>

#include <optional>

namespace velm {

class UserDefaults;

/// Strict reads of stored settings. The settings file hands values back as
/// text, so "true" and "604800" count; anything of another kind or out of
/// range reads as absent, and the caller's default applies until the user
/// chooses again (the stored value is left as it is).
namespace storedSetting {

std::optional<bool> toBool(const QVariant& value);
/// A finite number of seconds, 0 or more.
std::optional<double> toSeconds(const QVariant& value);

bool boolOr(const UserDefaults& defaults, const char* key, bool fallback);
double secondsOr(const UserDefaults& defaults, const char* key, double fallback);

} // namespace storedSetting

} // namespace velm
