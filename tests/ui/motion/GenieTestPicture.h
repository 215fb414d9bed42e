#pragma once

#include "ui/motion/MotionClock.h"

#include <QImage>
#include <QPainter>
#include <QRectF>

namespace velm::test {

/// A window picture with features that show a wrong warp: bands, a frame
/// and a diagonal.
inline QImage testPicture(QSize size)
{
    QImage image(size, QImage::Format_RGBA8888_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(250, 250, 250));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), 24, 24);
    for (int i = 0; i < 6; ++i)
        p.fillRect(QRectF(40, 40 + i * size.height() / 8.0, size.width() - 80, 14), QColor::fromHsv(i * 50, 200, 220));
    p.setPen(QPen(QColor(30, 30, 160), 6));
    p.drawLine(QPointF(30, size.height() - 30), QPointF(size.width() - 30, 30));
    return image;
}

/// The motion clock stands still at `now` until moved by hand.
struct FixedClock {
    double now = 1000;
    FixedClock()
    {
        setMotionClockForTesting([this] { return now; });
    }
    ~FixedClock() { setMotionClockForTesting({}); }
    FixedClock(const FixedClock&) = delete;
    FixedClock& operator=(const FixedClock&) = delete;
};

} // namespace velm::test
