#include "ui/models/ModelRowPictures.h"

#include "ui/kit/PaintTargetScale.h"

#include <QCache>
#include <QImage>
#include <QPainter>

#include <cmath>

namespace velm::ModelRowPictures {

namespace {

QCache<QString, QImage>& kept()
{
    // A few dozen pictures per look and ratio: gauge pairs, two type cells
    // and the resting icons.
    static QCache<QString, QImage> cache(512);
    return cache;
}

} // namespace

void draw(QPainter& painter, const QRect& target, const QString& key, const std::function<void(QPainter&)>& paint)
{
    if (target.isEmpty())
        return;
    const qreal scale = paintTargetScale(painter);
    // Thousandths of a pixel per point tell every ratio apart; printing the
    // ratio as a decimal number costs more than the rest of the lookup.
    const QString scaledKey = key + QLatin1Char('@') + QString::number(qRound64(scale * 1000));
    QImage* picture = kept().object(scaledKey);
    if (!picture) {
        const QSize pixels(int(std::ceil(target.width() * scale)), int(std::ceil(target.height() * scale)));
        auto* made = new QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        made->setDevicePixelRatio(scale);
        made->fill(Qt::transparent);
        {
            QPainter layer(made);
            layer.setRenderHint(QPainter::Antialiasing);
            paint(layer);
        }
        kept().insert(scaledKey, made);
        picture = made;
    }
    painter.drawImage(QPointF(target.topLeft()), *picture);
}

int keptCount()
{
    return int(kept().count());
}

void clear()
{
    kept().clear();
}

} // namespace velm::ModelRowPictures
