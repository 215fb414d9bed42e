#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace velm {

/// How the application looks: following the desktop, light or dark.
enum class AppTheme { system, light, dark };

inline constexpr auto kAppThemeKey = "appTheme";

QString rawValue(AppTheme theme);
/// Exact raw values only, case included.
std::optional<AppTheme> appThemeFromRawValue(const QString& raw);
QList<AppTheme> allAppThemes();

} // namespace velm
