#include "ui/onboarding/kit/DropShadowCache.h"

#include "ui/kit/ContinuousRoundedRect.h"
#include "ui/kit/PictureRatio.h"
#include "ui/onboarding/kit/BoxBlur.h"

#include <QCache>
#include <QImage>
#include <QMutex>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace velm::DropShadowCache {

namespace {

QCache<QString, QImage>& cache()
{
    static QCache<QString, QImage> images(64);
    return images;
}

/// The keyboard's layer is drawn on a worker while buttons draw on the main thread.
QMutex& cacheMutex()
{
    static QMutex mutex;
    return mutex;
}

/// A copy (the pixels are shared) so that another thread's insert cannot evict it under us.
QImage cachedMask(const QString& key)
{
    QMutexLocker lock(&cacheMutex());
    const QImage* mask = cache().object(key);
    return mask ? *mask : QImage();
}

/// Pixels per point where `painter` draws: a whole scale of its transform
/// where it has one (a widget rendered into a sharper picture than its
/// screen's), else its device's.
qreal ratioOf(const QPainter& painter)
{
    const QTransform t = painter.deviceTransform();
    if (t.type() <= QTransform::TxScale && t.m11() == t.m22() && t.m11() >= 1 && t.m11() == std::round(t.m11()))
        return t.m11();
    return painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
}

} // namespace

void paint(QPainter& painter, const QRectF& rect, qreal cornerRadius, qreal radius, QPointF offset, const QColor& color)
{
    if (color.alpha() == 0 || rect.isEmpty())
        return;
    const qreal dpr = ratioOf(painter);
    const qreal pad = std::ceil(radius * 2 + 1);
    const QSizeF size = rect.size();
    const QString key =
        QStringLiteral("%1x%2 r%3 b%4 @%5").arg(size.width()).arg(size.height()).arg(cornerRadius).arg(radius).arg(dpr);
    QImage mask = cachedMask(key);
    if (mask.isNull()) {
        QImage shape((QSizeF(size.width() + 2 * pad, size.height() + 2 * pad) * dpr).toSize(),
                     QImage::Format_ARGB32_Premultiplied);
        shape.setDevicePixelRatio(dpr);
        shape.fill(Qt::transparent);
        {
            QPainter p(&shape);
            applyPictureRatio(p, dpr);
            p.setRenderHint(QPainter::Antialiasing);
            p.fillPath(continuousRoundedRect(QRectF(QPointF(pad, pad), size), cornerRadius), Qt::black);
        }
        mask = boxBlurred(shape, radius * dpr);
        mask.setDevicePixelRatio(dpr);
        QMutexLocker lock(&cacheMutex());
        cache().insert(key, new QImage(mask));
    }
    const QPointF origin = rect.topLeft() + offset - QPointF(pad, pad);
    if (color.red() == 0 && color.green() == 0 && color.blue() == 0) {
        // Black, as every shadow of these views is: the mask at the colour's opacity.
        painter.save();
        painter.setOpacity(painter.opacity() * color.alphaF());
        painter.drawImage(origin, mask);
        painter.restore();
        return;
    }
    // Tint the alpha mask at draw time; the cache stays colour-free.
    QImage tinted = mask;
    {
        QPainter p(&tinted);
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(QRectF(QPointF(0, 0), QSizeF(tinted.size()) / dpr), color);
    }
    painter.drawImage(origin, tinted);
}

int cachedCount()
{
    QMutexLocker lock(&cacheMutex());
    return cache().count();
}

} // namespace velm::DropShadowCache
