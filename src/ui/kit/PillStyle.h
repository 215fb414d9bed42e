#pragma once

#include "ui/kit/ColorScheme.h"

#include <QColor>
#include <QMargins>
#include <QRectF>

#include <optional>

class QPainter;

namespace velm {

/// The look of a pill-shaped label: padding 6, a faint fill, a hairline
/// border of radius 8 (whatever the clip radius) and rounded clipping.
struct PillStyle {
    qreal cornerRadius = 8;
    qreal strokeWidth = 0.5;

    static QMargins padding() { return {6, 6, 6, 6}; }
    static QColor textColor(ColorScheme scheme);
    static QColor fillColor(ColorScheme scheme);
    static QColor borderColor(ColorScheme scheme);

    /// Fill and border of the pill at `rect` (the padded frame); the caller
    /// draws its content inside `rect - padding()` clipped by `clipPath`.
    void paint(QPainter& painter, const QRectF& rect, ColorScheme scheme) const;
};

/// The look of a row in a picker panel or pop-up menu. Hover wins over
/// selection; absent colours mean the primary text colour (foreground) or no
/// highlight (selected background).
struct PickerHoverStyle {
    bool isSelected = false;
    bool isHovering = false;
    std::optional<QColor> foregroundColor;
    std::optional<QColor> selectedBackgroundColor;
    std::optional<QColor> selectedForegroundColor;

    QColor textColor(ColorScheme scheme) const;
    /// Transparent when there is no highlight.
    QColor backgroundColor() const;
    /// The highlight, a rounded rectangle of radius 6 over the whole row.
    void paintBackground(QPainter& painter, const QRectF& rowRect) const;
};

/// The primary text colour of an appearance.
QColor primaryLabelColor(ColorScheme scheme);

} // namespace velm
