#pragma once

#include "ui/kit/ColorScheme.h"

#include <QApplication>
#include <QColor>
#include <QFont>

namespace velm::TourSceneInk {

/// The label colours of the drawn scenes: the desktop's text at the
/// emphasis the scene asks for, drawn over the scene's own surfaces.
inline QColor primary(ColorScheme scheme, qreal opacity = 1)
{
    return scheme == ColorScheme::dark ? QColor::fromRgbF(1, 1, 1, float(0.85 * opacity))
                                       : QColor::fromRgbF(0, 0, 0, float(0.85 * opacity));
}
inline QColor secondary(ColorScheme scheme)
{
    return scheme == ColorScheme::dark ? QColor::fromRgbF(1, 1, 1, 0.72f) : QColor::fromRgbF(0, 0, 0, 0.56f);
}
inline QColor tertiary(ColorScheme scheme)
{
    return scheme == ColorScheme::dark ? QColor::fromRgbF(1, 1, 1, 0.25f) : QColor::fromRgbF(0, 0, 0, 0.26f);
}

/// The desktop's UI font at a size in points of the scene (one point is
/// one pixel of the scene's 96-dpi images), fractional sizes kept.
inline QFont font(qreal points, QFont::Weight weight = QFont::Normal)
{
    QFont font = QApplication::font();
    font.setPointSizeF(points * 72.0 / 96.0);
    font.setWeight(weight);
    return font;
}

} // namespace velm::TourSceneInk
