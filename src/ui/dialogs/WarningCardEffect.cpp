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
    const QPixmap source = sourcePixmap(Qt::DeviceCoordinates, &offset, QGraphicsEffect::NoPad);
    if (source.isNull())
        return;
    const qreal hidden = 1 - m_shown;
    QImage image = source.toImage();
    const qreal ratio = source.devicePixelRatio();
    if (!m_reducedMotion && hidden > 0.01) {
        // Qt's blur is only reachable as an effect: one item in a scene.
        QGraphicsScene scene;
        auto* item = scene.addPixmap(source);
        auto* blur = new QGraphicsBlurEffect;
        blur->setBlurRadius(kHiddenBlur * hidden * ratio * 2);
        blur->setBlurHints(QGraphicsBlurEffect::PerformanceHint);
        item->setGraphicsEffect(blur);
        QImage blurred(source.size(), QImage::Format_ARGB32_Premultiplied);
        blurred.fill(Qt::transparent);
        {
            QPainter p(&blurred);
            scene.render(&p, QRectF(), QRectF(0, 0, source.width(), source.height()));
        }
        image = blurred;
    }
    painter->save();
    painter->setWorldTransform(QTransform());
    painter->setOpacity(painter->opacity() * m_shown);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF target(offset, QSizeF(source.size()));
    const qreal scale = m_reducedMotion ? 1 : kHiddenScale + (1 - kHiddenScale) * m_shown;
    const QPointF centre = target.center();
    painter->translate(centre);
    painter->scale(scale, scale);
    painter->translate(-centre);
    painter->drawImage(target, image);
    painter->restore();
}

} // namespace velm
