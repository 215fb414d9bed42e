/*
 * Paints the card's fill and borders straight onto a painter, and builds its shadow as a separate
 * image. The outlines come from the same continuous rounded rectangle, so fill, borders and the
 * hole cut in the shadow line up. The shadow image is kept between calls, because blurring is far
 * more work than drawing the result.
 */
#include "ui/meetingtoasts/MeetingToastSurface.h"

#include "ui/kit/BackdropBlur.h"
#include "ui/kit/ContinuousRoundedRect.h"
#include "ui/kit/KitColors.h"

#include <QPainter>

#include <tuple>

namespace velm::MeetingToastSurface {

void paintBackground(QPainter& painter, const QRectF& card, ColorScheme scheme, bool opaque)
{
    const bool dark = scheme == ColorScheme::dark;
    const QPainterPath shape = continuousRoundedRect(card, kCornerRadius);
    QColor material = dark ? QColor(58, 58, 60) : QColor(246, 246, 246);
    material.setAlphaF(opaque ? 1.0f : 0.88f);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(shape, material);
    // Multiplying by black at 0.22 keeps 78% of each channel: on the opaque fill, 58 becomes about
    // 45.
    if (dark) {
        painter.setCompositionMode(QPainter::CompositionMode_Multiply);
        painter.fillPath(shape, blackAt(0.22));
    }
    painter.restore();
}

void paintBorders(QPainter& painter, const QRectF& card, ColorScheme scheme)
{
    const bool dark = scheme == ColorScheme::dark;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(blackAt(dark ? 0.45 : 0.14), 1));
    // Half a unit of inset puts the 1-wide line wholly inside the card, covering 0 to 1. The
    // radius shrinks by the same amount to keep the curves parallel. The lighter line below covers
    // 1.0 to 1.5, directly inside it.
    painter.drawPath(continuousRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius - 0.5));
    painter.setPen(QPen(whiteAt(dark ? 0.10 : 0.55), 0.5));
    painter.drawPath(continuousRoundedRect(card.adjusted(1.25, 1.25, -1.25, -1.25), kCornerRadius - 1.25));
    painter.restore();
}

QImage shadowImage(const QSizeF& size, ColorScheme scheme, qreal scale)
{
    // Only the latest image is kept, so a different size, scheme or scale replaces it.
    static std::tuple<QSizeF, ColorScheme, qreal> cachedKey;
    static QImage cached;
    const auto key = std::make_tuple(size, scheme, scale);
    if (!cached.isNull() && key == cachedKey)
        return cached;
    // A 300 by 64 card gives 328 by 98, or 656 by 196 pixels at scale 2.
    const QSizeF full(size.width() + 2 * kShadowSide, size.height() + kShadowTop + kShadowBottom);
    auto layer = [&](qreal opacity, qreal blur, qreal dy) {
        QImage image((full * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            // The inner scope ends the painter before the image is read for blurring.
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.scale(scale, scale);
            painter.fillPath(continuousRoundedRect(QRectF(QPointF(kShadowSide, kShadowTop + dy), size), kCornerRadius),
                             blackAt(opacity));
        }
        return gaussianBlurred(image, blur * scale);
    };
    const bool dark = scheme == ColorScheme::dark;
    QImage result = layer(0.08, 1, 1);
    {
        QPainter painter(&result);
        // Drawn before the painter is scaled, since the layer is already in device pixels.
        painter.drawImage(0, 0, layer(dark ? 0.26 : 0.10, 14, 6));
        // Nothing of the shadow under the card: it would grey the see-through fill.
        painter.scale(scale, scale);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        painter.fillPath(continuousRoundedRect(QRectF(QPointF(kShadowSide, kShadowTop), size), kCornerRadius),
                         Qt::black);
    }
    // Set last, so that the drawing above works in plain pixels while callers see the logical
    // size.
    result.setDevicePixelRatio(scale);
    cachedKey = key;
    cached = result;
    return result;
}

} // namespace velm::MeetingToastSurface
