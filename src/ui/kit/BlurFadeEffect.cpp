/*
 * Draws the source widget in one of three ways, chosen by the amount: untouched at 0, nothing at
 * 1, and a blurred, partly transparent picture in between. Each new amount requests a repaint, and
 * the same blur radius sets both the drawing and the margin around the source.
 */
#include "ui/kit/BlurFadeEffect.h"

#include <QGraphicsBlurEffect>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QPainter>

#include <algorithm>

namespace velm {

BlurFadeEffect::BlurFadeEffect(QObject* parent) : QGraphicsEffect(parent) {}

void BlurFadeEffect::setAmount(qreal amount)
{
    m_amount = std::clamp(amount, 0.0, 1.0);
    update();
}

QRectF BlurFadeEffect::boundingRectFor(const QRectF& rect) const
{
    // At amount 0.5 this is 4 * 0.5 * 2 = 4, the radius that draw() uses, added on each side for
    // the blur to spread into.
    const qreal r = kBlurRadius * m_amount * 2;
    return rect.adjusted(-r, -r, r, r);
}

void BlurFadeEffect::draw(QPainter* painter)
{
    if (m_amount <= 0) {
        drawSource(painter); // inactive: the content exactly as it was
        return;
    }
    if (m_amount >= 1)
        return; // fully hidden
    QPoint offset;
    const QPixmap source = sourcePixmap(Qt::DeviceCoordinates, &offset, QGraphicsEffect::PadToEffectiveBoundingRect);
    if (source.isNull())
        return;
    // Blur through a one-item scene: Qt's blur is only reachable as an effect.
    QGraphicsScene scene;
    auto* item = scene.addPixmap(source);
    auto* blur = new QGraphicsBlurEffect;
    blur->setBlurRadius(kBlurRadius * m_amount * 2);
    blur->setBlurHints(QGraphicsBlurEffect::QualityHint);
    item->setGraphicsEffect(blur);
    QImage blurred(source.size(), QImage::Format_ARGB32_Premultiplied);
    blurred.fill(Qt::transparent);
    {
        QPainter p(&blurred);
        scene.render(&p, QRectF(), QRectF(0, 0, source.width(), source.height()));
    }
    painter->save();
    // The pixmap and its offset are in device coordinates, so a transform left in place would
    // apply twice.
    painter->setWorldTransform(QTransform());
    painter->setOpacity(painter->opacity() * (1 - m_amount));
    painter->drawImage(offset, blurred);
    painter->restore();
}

} // namespace velm
