/*
 * Paints a row's hover fill; the colour comes from one opacity that drops to zero when the row is
 * not hovered.
 */
#include "ui/pickers/GlassPickerRowStyle.h"

#include "ui/kit/ContinuousRoundedRect.h"
#include "ui/kit/KitColors.h"

#include <QPainter>

namespace velm {

QColor GlassPickerRowStyle::fillColor(ColorScheme scheme) const
{
    const qreal opacity = isHovering ? 0.08 : 0;
    return forScheme(scheme, blackAt(opacity), whiteAt(opacity));
}

void GlassPickerRowStyle::paint(QPainter& painter, const QRectF& rowRect, ColorScheme scheme) const
{
    // Returns before any painter state is touched, so unhovered rows cost nothing.
    if (!isHovering)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(continuousRoundedRect(rowRect, kCornerRadius), fillColor(scheme));
    painter.restore();
}

} // namespace velm
