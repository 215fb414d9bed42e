#include "shell/AppearanceService.h"

#include "platform/ColorSchemeSource.h"
#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"
#include "util/UserDefaults.h"

#include <QApplication>
#include <QPalette>

namespace velm {

AppearanceService::AppearanceService(UserDefaults& defaults, NotificationCenter& notifications,
                                     ColorSchemeSource* desktop, QObject* parent)
    : QObject(parent), m_defaults(defaults), m_notifications(notifications), m_desktop(desktop)
{
    if (m_desktop)
        connect(m_desktop, &ColorSchemeSource::colorSchemeChanged, this, [this] {
            if (m_applied == AppTheme::system)
                update();
        });
}

AppTheme AppearanceService::current() const
{
    return appThemeFromRawValue(m_defaults.stringValue(QString::fromLatin1(kAppThemeKey))).value_or(AppTheme::system);
}

void AppearanceService::apply(AppTheme theme)
{
    Q_ASSERT(qobject_cast<QApplication*>(QCoreApplication::instance()));
    m_applied = theme;
    update();
    m_notifications.post(QString(notifications::appThemeDidChange));
}

void AppearanceService::update()
{
    bool dark = m_applied == AppTheme::dark;
    if (m_applied == AppTheme::system)
        dark = m_desktop && m_desktop->colorScheme() == ColorScheme::dark;
    QApplication::setPalette(dark ? darkPalette() : lightPalette());
    if (dark == m_isDark)
        return;
    m_isDark = dark;
    emit effectiveAppearanceChanged(dark);
}

namespace {
QPalette makePalette(QColor window, QColor base, QColor alternate, QColor text, QColor button, QColor highlight,
                     QColor disabledText, QColor secondaryText, QColor link)
{
    QPalette palette;
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, alternate);
    palette.setColor(QPalette::ToolTipBase, base);
    palette.setColor(QPalette::ToolTipText, text);
    // Read as secondary text (taglines, field labels), not only as a hint:
    // it keeps 4.5:1 on the window and on the base.
    palette.setColor(QPalette::PlaceholderText, secondaryText);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, button);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, Qt::red);
    palette.setColor(QPalette::Highlight, highlight);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    // Links are read: a blue that keeps 4.5:1 on the window and the base,
    // which the selection's highlight does not.
    palette.setColor(QPalette::Link, link);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, disabledText);
    return palette;
}
} // namespace

QPalette AppearanceService::lightPalette()
{
    return makePalette(QColor(0xEC, 0xEC, 0xEC), Qt::white, QColor(0xF5, 0xF5, 0xF5), QColor(0x1D, 0x1D, 0x1F),
                       QColor(0xF6, 0xF6, 0xF6), QColor(0x00, 0x7A, 0xFF), QColor(0x9A, 0x9A, 0x9E),
                       QColor(0x66, 0x66, 0x6A), QColor(0x00, 0x58, 0xD0));
}

QPalette AppearanceService::darkPalette()
{
    QPalette palette = makePalette(QColor(0x1E, 0x1E, 0x1E), QColor(0x28, 0x28, 0x28), QColor(0x2F, 0x2F, 0x2F),
                                   QColor(0xF2, 0xF2, 0xF7), QColor(0x3A, 0x3A, 0x3C), QColor(0x0A, 0x84, 0xFF),
                                   QColor(0x6E, 0x6E, 0x73), QColor(0x9A, 0x9A, 0x9F), QColor(0x58, 0xA6, 0xFF));
    // The style etches disabled text with a copy in the light colour, one
    // pixel off: white on a dark ground, it doubled every disabled label.
    palette.setColor(QPalette::Disabled, QPalette::Light, Qt::transparent);
    return palette;
}

} // namespace velm
