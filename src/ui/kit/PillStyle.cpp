/*
 * Picks the colours of pills and picker rows by appearance and state, and paints their rounded
 * shapes. Painter state is saved and restored around the drawing, so the clip, pen and brush set
 * here don't reach the caller's later work. Row text and highlight both test hovering before
 * selection, which keeps them matched.
 */
#include "ui/kit/PillStyle.h"

#include "ui/kit/ContinuousRoundedRect.h"
#include "ui/kit/KitColors.h"

#include <QPainter>
#include <QPainterPath>

namespace velm {

QColor primaryLabelColor(ColorScheme scheme)
{
    return forScheme(scheme, blackAt(0.85), whiteAt(0.85));
}

QColor PillStyle::textColor(ColorScheme scheme)
{
    return forScheme(scheme, Qt::black, Qt::white);
}

QColor PillStyle::fillColor(ColorScheme scheme)
{
    return forScheme(scheme, blackAt(0.03), whiteAt(0.06));
}

QColor PillStyle::borderColor(ColorScheme scheme)
{
    return forScheme(scheme, blackAt(0.12), whiteAt(0.12));
}

void PillStyle::paint(QPainter& painter, const QRectF& rect, ColorScheme scheme) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Intersecting keeps the caller's clip in force, and the clip also rounds the plain rectangle
    // filled next.
    painter.setClipPath(continuousRoundedRect(rect, cornerRadius), Qt::IntersectClip);
    painter.fillRect(rect, fillColor(scheme));
    if (strokeWidth > 0) {
        // Drawn inside the frame, with its own fixed radius of 8.
        const qreal half = strokeWidth / 2;
        // With the default 0.5 stroke the path lies 0.25 inside and its radius is 7.75, so the
        // line's outer edge meets the frame at radius 8.
        painter.setPen(QPen(borderColor(scheme), strokeWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(continuousRoundedRect(rect.adjusted(half, half, -half, -half), 8 - half));
    }
    painter.restore();
}

QColor PickerHoverStyle::textColor(ColorScheme scheme) const
{
    if (isHovering)
        return Qt::white;
    // A selected row without its own colour falls back to the primary label colour, not to
    // `foregroundColor`.
    const std::optional<QColor>& chosen = isSelected ? selectedForegroundColor : foregroundColor;
    return chosen.value_or(primaryLabelColor(scheme));
}

QColor PickerHoverStyle::backgroundColor() const
{
    if (isHovering)
        return systemBlue();
    if (isSelected)
        return selectedBackgroundColor.value_or(QColor(Qt::transparent));
    return Qt::transparent;
}

void PickerHoverStyle::paintBackground(QPainter& painter, const QRectF& rowRect) const
{
    const QColor color = backgroundColor();
    if (color.alpha() == 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(continuousRoundedRect(rowRect, 6), color);
    painter.restore();
}

} // namespace velm
