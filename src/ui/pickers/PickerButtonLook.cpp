#include "ui/pickers/PickerButtonLook.h"

#include "ui/kit/ContinuousRoundedRect.h"
#include "ui/kit/KitColors.h"
#include "ui/kit/PillStyle.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace velm {

namespace {

constexpr qreal kChevronWidth = 7;
constexpr qreal kChevronSpacing = 6;

QFont labelFont()
{
    QFont font;
    font.setPixelSize(13);
    return font;
}

void paintChevrons(QPainter& painter, QPointF centre, const QColor& color)
{
    QPen pen(color, 1.3);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    const qreal half = kChevronWidth / 2;
    QPainterPath path;
    path.moveTo(centre + QPointF(-half, -1.5));
    path.lineTo(centre + QPointF(0, -4.5));
    path.lineTo(centre + QPointF(half, -1.5));
    path.moveTo(centre + QPointF(-half, 1.5));
    path.lineTo(centre + QPointF(0, 4.5));
    path.lineTo(centre + QPointF(half, 1.5));
    painter.drawPath(path);
}

} // namespace

QSizeF PickerButtonLook::labelSize(const QString& text)
{
    const QFontMetricsF metrics(labelFont());
    return {std::ceil(metrics.horizontalAdvance(text)) + kChevronSpacing + kChevronWidth + 12,
            std::ceil(metrics.height()) + 12};
}

void PickerButtonLook::paint(QPainter& painter, const QRectF& rect, const QString& text, ColorScheme scheme) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (!enabled)
        painter.setOpacity(0.45);
    const bool lit = enabled && (hovering || open);
    if (pill) {
        PillStyle{8, 0.5}.paint(painter, rect, scheme);
        if (lit)
            painter.fillPath(continuousRoundedRect(rect, 8), forScheme(scheme, blackAt(0.05), whiteAt(0.06)));
    } else if (lit) {
        painter.fillPath(continuousRoundedRect(rect, 6), forScheme(scheme, blackAt(0.06), whiteAt(0.08)));
    }
    const QColor color = pill ? PillStyle::textColor(scheme) : primaryLabelColor(scheme);
    const QRectF content = rect.adjusted(6, 0, -6, 0);
    const QFont font = labelFont();
    painter.setFont(font);
    painter.setPen(color);
    const QRectF textRect = content.adjusted(0, 0, -(kChevronSpacing + kChevronWidth), 0);
    const QString shown = QFontMetricsF(font).elidedText(text, Qt::ElideRight, textRect.width());
    const qreal textWidth = QFontMetricsF(font).horizontalAdvance(shown);
    const qreal used = textWidth + kChevronSpacing + kChevronWidth;
    const qreal left = content.left() + std::max<qreal>(0, (content.width() - used) / 2);
    painter.drawText(QRectF(left, content.top(), textWidth + 1, content.height()), Qt::AlignVCenter | Qt::AlignLeft,
                     shown);
    QColor chevron = color;
    chevron.setAlphaF(chevron.alphaF() * 0.6f);
    paintChevrons(painter, QPointF(left + textWidth + kChevronSpacing + kChevronWidth / 2, content.center().y()),
                  chevron);
    painter.restore();
}

} // namespace velm
