/*
 * Renders a drawing once into an image aligned to device pixels and blits it on later calls with
 * the same key. Only one image is kept, so a different key replaces it. The caller's key must name
 * whatever else changes the drawing, the font included.
 */
#include "ui/pill/PillPaintCache.h"

#include <QPaintDevice>
#include <QPainter>

#include <cmath>

namespace velm {

void PillPaintCache::draw(QPainter& painter, const QRectF& bounds, const QByteArray& key,
                          const std::function<void(QPainter&)>& paint)
{
    const QTransform world = painter.worldTransform();
    if (world.type() > QTransform::TxTranslate || bounds.isEmpty() || !painter.device()) {
        paint(painter);
        return;
    }
    const qreal scale = painter.device()->devicePixelRatioF();
    // The image's pixels line up with the device's: its corner is the
    // device pixel at or above the bounds, and the remaining fraction is
    // part of what the image shows.
    const QPointF deviceCorner = world.map(bounds.topLeft()) * scale;
    const QPoint pixel(int(std::floor(deviceCorner.x())), int(std::floor(deviceCorner.y())));
    const QPointF phase = deviceCorner - QPointF(pixel);
    // At scale 1.5 a left edge of 10.5 is device pixel 15.75: pixel 15, phase 0.75, keyed as 48
    // sixty-fourths. Moves by whole pixels therefore reuse the image.
    const QByteArray fullKey =
        key + '|' + QByteArray::number(scale) + '|' + QByteArray::number(qRound(phase.x() * 64)) + ',' +
        QByteArray::number(qRound(phase.y() * 64)) + '|' + QByteArray::number(bounds.width(), 'f', 3) + 'x' +
        QByteArray::number(bounds.height(), 'f', 3);
    if (fullKey != m_key || m_image.isNull()) {
        const QSize size(int(std::ceil(bounds.width() * scale + phase.x())) + 1,
                         int(std::ceil(bounds.height() * scale + phase.y())) + 1);
        m_image = QImage(size, QImage::Format_ARGB32_Premultiplied);
        m_image.fill(Qt::transparent);
        {
            QPainter layer(&m_image);
            layer.setRenderHints(painter.renderHints());
            layer.translate(phase);
            layer.scale(scale, scale);
            layer.translate(-bounds.topLeft());
            layer.setFont(painter.font());
            // The layer starts at full opacity; the caller's opacity applies at the blit and needs
            // no place in the key.
            paint(layer);
        }
        // Set only after painting, since the layer has already applied the scale itself.
        m_image.setDevicePixelRatio(scale);
        m_key = fullKey;
        ++m_imagesMade;
    }
    painter.save();
    // The pixel position already contains the translation, which would otherwise count twice.
    painter.resetTransform();
    painter.drawImage(QPointF(pixel) / scale, m_image);
    painter.restore();
}

} // namespace velm
