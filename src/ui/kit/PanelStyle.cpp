#include "ui/kit/PanelStyle.h"

#include "ui/kit/ContinuousRoundedRect.h"
#include "ui/kit/KitColors.h"
#include "ui/kit/ShadowImageCache.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace velm {

namespace {

void drawShadowRings(QPainter& painter, const QRectF& rect, qreal cornerRadius, qreal blurRadius, const QColor& color)
{
    painter.setPen(Qt::NoPen);
    // Rings from the blur's outer edge inwards, each adding a little density:
    // a cheap stand-in for a Gaussian fall-off.
    const int steps = std::max(2, int(std::ceil(blurRadius)));
    for (int i = steps; i >= 1; --i) {
        const qreal grow = blurRadius * i / steps;
        QColor c = color;
        c.setAlphaF(float(color.alphaF() * 2.0 / (steps + 1)));
        painter.setBrush(c);
        const QRectF r = rect.adjusted(-grow, -grow, grow, grow);
        painter.drawPath(continuousRoundedRect(r, cornerRadius + grow));
    }
}

/// Shadows drawn once per size and look, then copied: a shadow is many
/// antialiased rings and panels repaint often. The budget holds the shadows
/// of the windows on screen (a panel's is a few hundred kilobytes at most).
constexpr qsizetype kShadowCacheBytes = 1536 * 1024;

QImage cachedShadow(QSizeF size, qreal cornerRadius, qreal blurRadius, const QColor& color, qreal scale)
{
    static ShadowImageCache cache(kShadowCacheBytes);
    const QString key = QStringLiteral("%1x%2 r%3 b%4 %5 s%6")
                            .arg(size.width())
                            .arg(size.height())
                            .arg(cornerRadius)
                            .arg(blurRadius)
                            .arg(color.rgba(), 0, 16)
                            .arg(scale);
    if (std::optional<QImage> found = cache.find(key))
        return *found;
    const QSizeF total(size.width() + 2 * blurRadius, size.height() + 2 * blurRadius);
    QImage image((total * scale).toSize() + QSize(1, 1), QImage::Format_ARGB32_Premultiplied);
    // A rectangle turned inside out casts no shadow: nothing to draw into.
    if (image.isNull())
        return image;
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        drawShadowRings(p, QRectF(QPointF(blurRadius, blurRadius), size), cornerRadius, blurRadius, color);
    }
    cache.insert(key, image);
    return image;
}

} // namespace

void paintSoftShadow(QPainter& painter, const QRectF& rect, qreal cornerRadius, qreal blurRadius, QPointF offset,
                     const QColor& color)
{
    if (blurRadius <= 0 || color.alpha() == 0)
        return;
    painter.save();
    const QRectF base = rect.translated(offset);
    if (painter.worldTransform().isScaling() || painter.worldTransform().isRotating() || !painter.device()) {
        painter.setRenderHint(QPainter::Antialiasing);
        drawShadowRings(painter, base, cornerRadius, blurRadius, color);
    } else {
        const QImage shadow =
            cachedShadow(rect.size(), cornerRadius, blurRadius, color, painter.device()->devicePixelRatioF());
        painter.drawImage(base.topLeft() - QPointF(blurRadius, blurRadius), shadow);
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
