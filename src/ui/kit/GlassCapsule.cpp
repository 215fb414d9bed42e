/*
 * Draws a translucent fill and then a hairline over it, leaving opacity to the caller:
 * isEmphasized is not read here.
 */
#include "ui/kit/GlassCapsule.h"

#include "ui/kit/ContinuousRoundedRect.h"
#include "ui/kit/KitColors.h"

#include <QPainter>
#include <QPainterPath>

namespace velm {

void GlassCapsule::paint(QPainter& painter, const QRectF& rect, ColorScheme scheme) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Half the shorter side makes the ends fully round: 60 by 28 gives 14.
    const qreal radius = std::min(rect.width(), rect.height()) / 2;
    // The regular material, as its tinted fill.
    painter.fillPath(continuousRoundedRect(rect, radius),
                     forScheme(scheme, QColor(246, 246, 246, 215), QColor(52, 52, 54, 215)));
    painter.setPen(
        QPen(forScheme(scheme, blackAt(0.08), whiteAt(0.12)), 0.5, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    painter.setBrush(Qt::NoBrush);
    // Moving the path in by half the pen width keeps the stroke within rect; the radius shrinks
    // with it, 14 to 13.75.
    painter.drawPath(continuousRoundedRect(rect.adjusted(0.25, 0.25, -0.25, -0.25), radius - 0.25));
    painter.restore();
}

} // namespace velm
