#include "ui/kit/ShapeStamps.h"

#include <QPaintEngine>
#include <QPainter>

#include <cmath>

namespace velm {

namespace {

constexpr int kMaxStampPixels = 4096 * 1024;

} // namespace

void ShapeStamps::paint(QPainter& painter, const QRectF& bounds, const QString& key, const Draw& draw)
{
    const QTransform device = painter.deviceTransform();
    QPaintEngine* engine = painter.paintEngine();
    // Only at whole-pixel scale: scaled, the same outline rasterises a little
    // differently at different places, and a stamp would not match.
    const bool stampable = engine && engine->type() == QPaintEngine::Raster &&
                           device.type() <= QTransform::TxTranslate &&
                           painter.compositionMode() == QPainter::CompositionMode_SourceOver && bounds.isValid();
    if (!stampable || painter.hasClipping()) {
        draw(painter);
        return;
    }
    // The bounds in device pixels, widened to whole pixels and one more for antialiasing.
    const QRectF deviceBounds = device.mapRect(bounds);
    const QRect pixels(QPoint(int(std::floor(deviceBounds.left())) - 1, int(std::floor(deviceBounds.top())) - 1),
                       QPoint(int(std::ceil(deviceBounds.right())), int(std::ceil(deviceBounds.bottom()))));
    if (qint64(pixels.width()) * pixels.height() > kMaxStampPixels) {
        draw(painter);
        return;
    }
    // Where the shape falls inside its first pixel: stamps only fit the same place.
    const QPointF origin = device.map(bounds.topLeft());
    const QPointF phase(origin.x() - pixels.left(), origin.y() - pixels.top());
    const Key name{key, bounds.width(), bounds.height(), phase.x(), phase.y(), painter.opacity()};

    auto found = m_stamps.find(name);
    if (found == m_stamps.end()) {
        Stamp stamp;
        stamp.image = QImage(pixels.size(), QImage::Format_ARGB32_Premultiplied);
        stamp.image.fill(Qt::transparent);
        {
            QPainter onStamp(&stamp.image);
            onStamp.setRenderHints(painter.renderHints());
            onStamp.setPen(painter.pen());
            onStamp.setBrush(painter.brush());
            onStamp.setFont(painter.font());
            onStamp.setOpacity(painter.opacity());
            // The painter's own mapping, moved so the bounds' first pixel is the stamp's origin.
            onStamp.setTransform(device * QTransform::fromTranslate(-pixels.left(), -pixels.top()));
            draw(onStamp);
        }
        ++m_made;
        found = m_stamps.insert(name, stamp);
        m_recent.append(name);
        while (m_recent.size() > m_capacity)
            m_stamps.remove(m_recent.takeFirst());
    } else if (m_recent.constLast() != name) {
        m_recent.removeOne(name);
        m_recent.append(name);
    }

    // Blended once, untransformed, at whole device pixels.
    painter.save();
    painter.setOpacity(1);
    const QTransform world = painter.worldTransform();
    // Device = world * rest; stamp at device pixels: world' = translate(pixels) * rest^-1.
    const QTransform rest = world.inverted() * device;
    painter.setWorldTransform(QTransform::fromTranslate(pixels.left(), pixels.top()) * rest.inverted());
    painter.drawImage(QPoint(0, 0), found->image);
    painter.restore();
}

} // namespace velm
