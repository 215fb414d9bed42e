#include "ui/kit/CardBackground.h"

#include "ui/kit/ContinuousRoundedRect.h"
#include "ui/kit/KitColors.h"
#include "ui/kit/PanelStyle.h"
#include "ui/kit/ShapeStamps.h"

#include <QPainter>
#include <QPainterPath>

namespace velm {

void CardBackground::paint(QPainter& painter, const QRectF& rect, ColorScheme scheme, qreal hoverAmount,
                           ShapeStamps* stamps) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = scheme == ColorScheme::dark;
    // The look's name; the radius and the colours follow from it.
    const QString look = (dark ? QStringLiteral("card-dark-") : QStringLiteral("card-light-")) +
                         QString::number(qRound(cornerRadius * 64)) + QLatin1Char('-');
    // One fill per stamp, so that it blends exactly as the fill would.
    const auto shape = [&](const QRectF& bounds, const QString& part, const ShapeStamps::Draw& draw) {
        if (stamps)
            stamps->paint(painter, bounds, look + part, draw);
        else
            draw(painter);
    };
    if (dark) {
        paintSoftShadow(painter, rect, cornerRadius, 4, QPointF(0, 1), blackAt(0.2));
    } else {
        // A sharp line one point below the card.
        const QRectF below = rect.translated(0, 1);
        shape(below, QStringLiteral("line"),
              [&](QPainter& p) { p.fillPath(continuousRoundedRect(below, cornerRadius), blackAt(0.05)); });
    }
    shape(rect, QStringLiteral("fill"), [&](QPainter& p) {
        p.fillPath(continuousRoundedRect(rect, cornerRadius), dark ? whiteAt(0.08) : whiteAt(0.92));
    });
    // The rim is drawn, never stamped: a thin pen blends in a way a stamp cannot repeat exactly.
    painter.setPen(QPen(dark ? whiteAt(0.08) : QColor(Qt::white), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(continuousRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius - 0.5));
    if (hoverAmount > 0) {
        QColor highlight = dark ? QColor::fromRgbF(0.56f, 0.56f, 0.58f, 0.1f) : whiteAt(0.25);
        highlight.setAlphaF(float(highlight.alphaF() * std::min<qreal>(1, hoverAmount)));
        shape(rect, QStringLiteral("hover") + QString::number(highlight.rgba64().alpha()),
              [&](QPainter& p) { p.fillPath(continuousRoundedRect(rect, cornerRadius), highlight); });
    }
    painter.restore();
}

} // namespace velm
