#include "ui/kit/CardBackground.h"

#include "ui/kit/ContinuousRoundedRect.h"
#include "ui/kit/KitColors.h"
#include "ui/kit/PanelStyle.h"

#include <QPainter>
#include <QPainterPath>

namespace velm {

void CardBackground::paint(QPainter& painter, const QRectF& rect, ColorScheme scheme, qreal hoverAmount) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = scheme == ColorScheme::dark;
    if (dark) {
        paintSoftShadow(painter, rect, cornerRadius, 4, QPointF(0, 1), blackAt(0.2));
    } else {
        // A sharp line one point below the card.
        painter.fillPath(continuousRoundedRect(rect.translated(0, 1), cornerRadius), blackAt(0.05));
    }
    const QPainterPath card = continuousRoundedRect(rect, cornerRadius);
    painter.fillPath(card, dark ? whiteAt(0.08) : whiteAt(0.92));
    painter.setPen(QPen(dark ? whiteAt(0.08) : QColor(Qt::white), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(continuousRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius - 0.5));
    if (hoverAmount > 0) {
        QColor highlight = dark ? QColor::fromRgbF(0.56f, 0.56f, 0.58f, 0.1f) : whiteAt(0.25);
        highlight.setAlphaF(float(highlight.alphaF() * std::min<qreal>(1, hoverAmount)));
        painter.fillPath(card, highlight);
    }
    painter.restore();
}

} // namespace velm
