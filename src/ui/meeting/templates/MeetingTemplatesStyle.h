#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>

namespace velm::MeetingTemplatesStyle {

/// The label styles of the templates editor, taken from the palette the
/// editor inherits so that light and dark follow the window.
inline QColor primary(const QPalette& palette)
{
    return palette.color(QPalette::WindowText);
}
inline QColor primaryAt(const QPalette& palette, qreal opacity)
{
    QColor color = primary(palette);
    color.setAlphaF(float(opacity));
    return color;
}
inline QColor secondary(const QPalette& palette)
{
    // At 0.55 it read 3.6:1 on the light window: this is 4.5:1 and more.
    return primaryAt(palette, 0.68);
}
inline QColor quaternary(const QPalette& palette)
{
    return primaryAt(palette, 0.12);
}

inline QFont font(QFont base, int pixelSize, QFont::Weight weight = QFont::Normal)
{
    base.setPixelSize(pixelSize);
    base.setWeight(weight);
    return base;
}

/// The symbol a template shows: its own, or the document symbol when it
/// names none or one this build cannot draw.
QString displayedIcon(const QString& iconName);

} // namespace velm::MeetingTemplatesStyle
