#include "ui/kit/PanelStyle.h"

#include "ui/kit/ContinuousRoundedRect.h"
#include "ui/kit/KitColors.h"
#include "ui/kit/NinePieces.h"
#include "ui/kit/ShadowImageCache.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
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
/// antialiased rings and panels repaint often. On the device's pixel grid a
/// shadow is kept as a small one's picture whatever its size (see
/// drawShadowInPieces): a panel's takes 4 to 60 KB, so the cache holds only
/// what it uses, a few hundred kilobytes. Off the grid (a fractional pixel
/// ratio, blur or offset) shadows are kept whole, and the budget still holds
/// a large panel's (some 1.2 MB at 1.25) beside the others.
constexpr qsizetype kShadowCacheBytes = 1536 * 1024;

int g_shadowPicturesMade = 0;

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
    ++g_shadowPicturesMade;
    cache.insert(key, image);
    return image;
}

/// The shadow of `base` drawn in pieces of the shadow of a rectangle just
/// long enough that every ring's corners are clear of its middle: the
/// corners as they are, the middle row, column and pixel stretched, where
/// every ring runs straight and the picture is the same along it. A way the
/// rectangle is shorter than that is kept as it is. Only where it gives the
/// whole picture's pixels: on the device's pixel grid, with something to
/// stretch (else the small picture is the whole one).
bool drawShadowInPieces(QPainter& painter, const QRectF& base, qreal cornerRadius, qreal blurRadius,
                        const QColor& color)
{
    const QPointF topLeft = base.topLeft() - QPointF(blurRadius, blurRadius);
    if (!onDevicePixelGrid(painter, QRectF(topLeft, base.size())))
        return false;
    const qreal scale = painter.device()->devicePixelRatioF();
    // How far in from the rectangle's edge a ring's corner curve reaches at
    // most (the outermost ring's, whose radius grows by the blur).
    const qreal reach = 1.28 * cornerRadius + 0.28 * blurRadius;
    // Both corners' reach and three pixels of straight edge between them.
    const int square = int(std::ceil(2 * (reach + 3) * scale));
    // The blur outside the edge, the reach inside it, and a pixel of antialiasing.
    const int slice = int(std::ceil((blurRadius + reach + 1) * scale));
    const QSize device = (base.size() * scale).toSize();
    const QSize small(std::min(device.width(), square), std::min(device.height(), square));
    if (small == device)
        return false;
    const QImage picture = cachedShadow(QSizeF(small) / scale, cornerRadius, blurRadius, color, scale);
    return drawNinePieces(painter, topLeft, picture.size() + (device - small), picture, slice);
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
    } else if (!drawShadowInPieces(painter, base, cornerRadius, blurRadius, color)) {
        const QImage shadow =
            cachedShadow(rect.size(), cornerRadius, blurRadius, color, painter.device()->devicePixelRatioF());
        painter.drawImage(base.topLeft() - QPointF(blurRadius, blurRadius), shadow);
    }
    painter.restore();
}

int softShadowPicturesMade()
{
    return g_shadowPicturesMade;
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
