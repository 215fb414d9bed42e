#include "ui/kit/PanelStyle.h"

#include "ui/kit/ContinuousRoundedRect.h"
#include "ui/kit/KitColors.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace velm {

void paintSoftShadow(QPainter& painter, const QRectF& rect, qreal cornerRadius, qreal blurRadius, QPointF offset,
                     const QColor& color)
{
    if (blurRadius <= 0 || color.alpha() == 0)
        return;
    painter.save();
    painter.setPen(Qt::NoPen);
    // Rings from the blur's outer edge inwards, each adding a little density:
    // a cheap stand-in for a Gaussian fall-off that needs no offscreen image.
    const int steps = std::max(2, int(std::ceil(blurRadius)));
    const QRectF base = rect.translated(offset);
    for (int i = steps; i >= 1; --i) {
        const qreal grow = blurRadius * i / steps;
        QColor c = color;
        c.setAlphaF(float(color.alphaF() * 2.0 / (steps + 1)));
        painter.setBrush(c);
        const QRectF r = base.adjusted(-grow, -grow, grow, grow);
        painter.drawPath(continuousRoundedRect(r, cornerRadius + grow));
    }
    painter.restore();
}

void PanelStyle::paintOutlineShadow(QPainter& painter, const QRectF& rect) const
{
    paintSoftShadow(painter, rect, cornerRadius, 1, {}, blackAt(0.4));
}

void PanelStyle::paintBackground(QPainter& painter, const QRectF& rect, ColorScheme scheme) const
{
    const QPainterPath plate = continuousRoundedRect(rect, cornerRadius);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The thinnest material, drawn as its tinted fill (no blur behind it here).
    painter.fillPath(plate, forScheme(scheme, QColor(246, 246, 246, 150), QColor(40, 40, 40, 150)));
    QColor grey = forScheme(scheme, QColor(0xD7, 0xD7, 0xD7), QColor(0x1A, 0x1A, 0x1A));
    grey.setAlphaF(0.5f);
    painter.fillPath(plate, grey);
    painter.fillPath(plate, whiteAt(0.06));
    painter.restore();
}

void PanelStyle::paintRim(QPainter& painter, const QRectF& rect) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(whiteAt(0.12), 1));
    painter.drawPath(continuousRoundedRect(rect, cornerRadius));
    painter.restore();
}

QMargins PanelShadow::margins() const
{
    const int m = int(std::ceil(2 * radius));
    return {m, m, m, m};
}

void PanelShadow::paint(QPainter& painter, const QRectF& rect, qreal cornerRadius) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    paintSoftShadow(painter, rect, cornerRadius, radius, {}, blackAt(0.1));
    painter.restore();
}

} // namespace velm
