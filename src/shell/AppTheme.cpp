/*
 * Converts themes to and from their raw text; parsing compares the input with rawValue of each
 * listed theme, so a theme absent from allAppThemes cannot be parsed back.
 */
#include "shell/AppTheme.h"

namespace velm {

QString rawValue(AppTheme theme)
{
    switch (theme) {
    case AppTheme::light: return QStringLiteral("light");
    case AppTheme::dark: return QStringLiteral("dark");
    case AppTheme::system: break;
    }
    return QStringLiteral("system");
}

std::optional<AppTheme> appThemeFromRawValue(const QString& raw)
{
    for (AppTheme theme : allAppThemes())
        if (rawValue(theme) == raw)
            return theme;
    return std::nullopt;
}

QList<AppTheme> allAppThemes()
{
    return {AppTheme::system, AppTheme::light, AppTheme::dark};
}

} // namespace velm
