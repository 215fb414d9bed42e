#pragma once

#include "shell/AppTheme.h"

#include <QObject>

class QPalette;

namespace velm {

class ColorSchemeSource;
class NotificationCenter;
class UserDefaults;

/// Applies the chosen theme to the whole application: a light or a dark
/// palette; "system" follows the desktop's colour-scheme preference. Main
/// thread only, after the QApplication exists.
class AppearanceService : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isDark READ isDark NOTIFY effectiveAppearanceChanged)
public:
    /// `desktop` may be null: "system" is then light.
    AppearanceService(UserDefaults& defaults, NotificationCenter& notifications, ColorSchemeSource* desktop,
                      QObject* parent = nullptr);

    /// The stored theme, read afresh on every call; unknown or absent is system.
    AppTheme current() const;
    /// Sets the application's palette for `theme` and posts "AppTheme.didChange"
    /// synchronously. Stores nothing.
    void apply(AppTheme theme);
    /// The theme last applied (system before the first apply).
    AppTheme applied() const { return m_applied; }
    /// Whether the application draws dark now.
    bool isDark() const { return m_isDark; }

    static QPalette lightPalette();
    static QPalette darkPalette();

signals:
    void effectiveAppearanceChanged(bool dark);

private:
    void update();

    UserDefaults& m_defaults;
    NotificationCenter& m_notifications;
    ColorSchemeSource* m_desktop;
    AppTheme m_applied = AppTheme::system;
    bool m_isDark = false;
};

} // namespace velm
