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

/// A shadow whose picture would take more than this is drawn in pieces of
/// a small one's: a large card's would be redrawn ring by ring at every
/// size, and never kept.
constexpr qsizetype kWholeShadowMostBytes = kShadowCacheBytes / 4;

bool onPixelGrid(qreal value)
{
    return std::abs(value - std::round(value)) < 1e-6;
}

/// The shadow of `base` drawn as nine pieces of the shadow of a square just
/// large enough that every ring's corners are clear of its middle: the
/// corners as they are, the middle row, column and pixel stretched, where
/// every ring runs straight and the picture is the same along it. Only where
/// it gives the same pixels: a large rectangle on the device's pixel grid.
bool drawNinePieces(QPainter& painter, const QRectF& base, qreal cornerRadius, qreal blurRadius, const QColor& color)
{
    const qreal scale = painter.device()->devicePixelRatioF();
    const QSizeF whole(base.width() + 2 * blurRadius, base.height() + 2 * blurRadius);
    if (qsizetype(whole.width() * scale + 1) * qsizetype(whole.height() * scale + 1) * 4 <= kWholeShadowMostBytes)
        return false;
    // How far in from the rectangle's edge a ring's corner curve reaches at
    // most (the outermost ring's, whose radius grows by the blur).
    const qreal reach = 1.28 * cornerRadius + 0.28 * blurRadius;
    const int square = int(std::ceil(2 * (reach + 3) * scale));
    const int slice = int(std::ceil((blurRadius + reach + 1) * scale));
    const QPointF origin = painter.worldTransform().map(base.topLeft() - QPointF(blurRadius, blurRadius)) * scale;
    const qreal width = base.width() * scale;
    const qreal height = base.height() * scale;
    if (!onPixelGrid(origin.x()) || !onPixelGrid(origin.y()) || !onPixelGrid(width) || !onPixelGrid(height) ||
        width < square || height < square)
        return false;
    const QImage small = cachedShadow(QSizeF(square, square) / scale, cornerRadius, blurRadius, color, scale);
    const int side = small.width();
    if (small.height() != side || side < 2 * slice + 1)
        return false;
    const int wide = side + int(std::round(width)) - square;
    const int tall = side + int(std::round(height)) - square;
    const int mid = side - 2 * slice;
    // Source pixels as they are: the stretched middle is one pixel repeated.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    const QPointF topLeft = base.topLeft() - QPointF(blurRadius, blurRadius);
    const auto piece = [&](int x, int y, int w, int h, int sx, int sy, int sw, int sh) {
        if (w > 0 && h > 0)
            painter.drawImage(QRectF(topLeft + QPointF(x, y) / scale, QSizeF(w, h) / scale), small,
                              QRectF(sx, sy, sw, sh));
    };
    const int xs[3] = {0, slice, wide - slice};
    const int ws[3] = {slice, wide - 2 * slice, slice};
    const int sxs[3] = {0, slice, side - slice};
    const int sws[3] = {slice, mid > 0 ? 1 : 0, slice};
    const int ys[3] = {0, slice, tall - slice};
    const int hs[3] = {slice, tall - 2 * slice, slice};
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            piece(xs[column], ys[row], ws[column], hs[row], sxs[column], sxs[row], sws[column], sws[row]);
    return true;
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
    } else if (!drawNinePieces(painter, base, cornerRadius, blurRadius, color)) {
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
