#pragma once

#include "ui/kit/ColorScheme.h"

#include <QColor>
#include <QRectF>

class QPainter;

namespace velm {

/// The hover fill of a row in a menu-like list: a rounded rectangle of
/// radius 6 over the whole row, white (dark appearance) or black (light) at
/// 8 % while hovered, nothing otherwise. No selected or pressed look.
struct GlassPickerRowStyle {
    bool isHovering = false;

    static constexpr qreal kCornerRadius = 6;
    QColor fillColor(ColorScheme scheme) const;
    void paint(QPainter& painter, const QRectF& rowRect, ColorScheme scheme) const;
};

} // namespace velm
