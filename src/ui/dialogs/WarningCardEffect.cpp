#include "ui/dialogs/WarningCardEffect.h"

#include <QGraphicsBlurEffect>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QPainter>

#include <algorithm>

namespace velm {

WarningCardEffect::WarningCardEffect(QObject* parent) : QGraphicsEffect(parent) {}

void WarningCardEffect::setShown(qreal shown)
{
    m_shown = std::clamp(shown, 0.0, 1.0);
    update();
}

void WarningCardEffect::setReducedMotion(bool reduced)
{
    m_reducedMotion = reduced;
    update();
}

void WarningCardEffect::draw(QPainter* painter)
{
    if (m_shown >= 1) {
        drawSource(painter);
        return;
    }
    if (m_shown <= 0)
        return;
    QPoint offset;
    const QPixmap source = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    if (source.isNull())
        return;
    const qreal hidden = 1 - m_shown;
    const qreal ratio = source.devicePixelRatio();
    QImage image = source.toImage();
    if (!m_reducedMotion && hidden > 0.01) {
        // Qt's blur is only reachable as an effect: one item in a scene.
        QGraphicsScene scene;
        QImage devicePixels = image;
        devicePixels.setDevicePixelRatio(1);
        auto* item = scene.addPixmap(QPixmap::fromImage(devicePixels));
        auto* blur = new QGraphicsBlurEffect;
        blur->setBlurRadius(kHiddenBlur * hidden * ratio * 2);
        blur->setBlurHints(QGraphicsBlurEffect::PerformanceHint);
        item->setGraphicsEffect(blur);
        QImage blurred(image.size(), QImage::Format_ARGB32_Premultiplied);
        blurred.fill(Qt::transparent);
        {
            QPainter p(&blurred);
            scene.render(&p, QRectF(), QRectF(0, 0, image.width(), image.height()));
        }
        blurred.setDevicePixelRatio(ratio);
        image = blurred;
    }
    painter->save();
    painter->setOpacity(painter->opacity() * m_shown);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF target(QPointF(offset), QSizeF(image.size()) / ratio);
    const qreal scale = m_reducedMotion ? 1 : kHiddenScale + (1 - kHiddenScale) * m_shown;
    const QPointF centre = target.center();
    painter->translate(centre);
    painter->scale(scale, scale);
    painter->translate(-centre);
    painter->drawImage(target, image);
    painter->restore();
}

} // namespace velm
