#pragma once

#include "ui/kit/KitColors.h"

#include <QFont>
#include <QWidget>

namespace velm::library {

/// The system font at a size in points (one point is one pixel here).
inline QFont font(const QFont& base, qreal size, QFont::Weight weight = QFont::Normal)
{
    QFont font = base;
    font.setPixelSize(qRound(size));
    font.setWeight(weight);
    return font;
}

/// White at `white` in the dark appearance, black at `black` in the light.
inline QColor tone(bool dark, qreal white, qreal black)
{
    return dark ? whiteAt(white) : blackAt(black);
}

inline bool isDark(const QWidget* widget)
{
    return colorSchemeOf(widget->palette()) == ColorScheme::dark;
}

/// Sets the colour a label's text is drawn in.
inline void setTextColor(QWidget* widget, const QColor& color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::ButtonText, color);
    widget->setPalette(palette);
}

/// A colour as a style sheet value.
inline QString styleColor(const QColor& color)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alphaF(), 0, 'f', 3);
}

} // namespace velm::library
