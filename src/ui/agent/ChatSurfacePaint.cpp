/*
 * Fills and outlines shapes with the caller's painter, whose pen, brush and composition mode are
 * restored afterwards.
 */
#include "ui/agent/ChatSurfacePaint.h"

#include <QPainter>
#include <QPainterPath>

namespace velm::ChatSurfacePaint {

void material(QPainter& painter, const QPainterPath& shape, bool dark)
{
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.fillPath(shape, dark ? QColor(44, 44, 48, 240) : QColor(246, 246, 248, 240));
    if (dark) {
        painter.setCompositionMode(QPainter::CompositionMode_Multiply);
        // Black at alpha 56 (0.22 × 255, cut to an integer) keeps about 78% of the colour beneath.
        painter.fillPath(shape, QColor(0, 0, 0, int(0.22 * 255)));
    }
    painter.restore();
}

void doubleBorder(QPainter& painter, const QRectF& rect, qreal radius, bool dark)
{
    painter.save();
    painter.setBrush(Qt::NoBrush);
    QColor outer(0, 0, 0);
    outer.setAlphaF(dark ? 0.45f : 0.14f);
    painter.setPen(QPen(outer, 1));
    // A 1-wide pen straddles its path, so insets of 0.5 and 1.5 make the strokes adjoin without
    // overlapping. The radii shrink equally, stopping at 0: radius 1 gives 0.5 and 0.
    const QRectF outerRect = rect.adjusted(0.5, 0.5, -0.5, -0.5);
    painter.drawRoundedRect(outerRect, std::max<qreal>(0, radius - 0.5), std::max<qreal>(0, radius - 0.5));
    QColor inner(255, 255, 255);
    inner.setAlphaF(dark ? 0.1f : 0.55f);
    painter.setPen(QPen(inner, 1));
    const QRectF innerRect = rect.adjusted(1.5, 1.5, -1.5, -1.5);
    painter.drawRoundedRect(innerRect, std::max<qreal>(0, radius - 1.5), std::max<qreal>(0, radius - 1.5));
    painter.restore();
}

} // namespace velm::ChatSurfacePaint
