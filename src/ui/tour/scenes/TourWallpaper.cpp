/*
 * Draws a fixed-size desktop picture, darkened, against the top-right corner of any frame, with a
 * flat colour standing in when the picture cannot be loaded. The image is loaded at the first
 * paint and shared by later ones.
 */
#include "ui/tour/scenes/TourWallpaper.h"

#include <QPainter>

namespace velm::TourWallpaper {

const QImage& image()
{
    // A failed load is kept too and not tried again; paint() tests for the null image.
    static const QImage picture = [] {
        QImage loaded(QStringLiteral(":/velm/tour/TourWallpaper.png"));
        return loaded.isNull() ? loaded : loaded.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }();
    return picture;
}

void paint(QPainter& painter, const QRectF& frame)
{
    painter.save();
    painter.setClipRect(frame, Qt::IntersectClip);
    // For a frame 600 wide at x = 0 the box starts at 600 - 1440 = -840, and the clip cuts off
    // those 840 points.
    const QRectF box(frame.right() - kDesktopWidth, frame.top(), kDesktopWidth, kDesktopHeight);
    const QImage& picture = image();
    if (picture.isNull()) {
        painter.fillRect(box, QColor(0x2a, 0x2f, 0x6b));
    } else {
        // Scaled to fill the box, the picture's aspect kept.
        const QSizeF size = QSizeF(picture.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
        // Centred on the box, so whatever the expansion pushes outside is trimmed equally on
        // opposite sides by the clip below.
        const QRectF target(box.center() - QPointF(size.width() / 2, size.height() / 2), size);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setClipRect(box, Qt::IntersectClip);
        painter.drawImage(target, picture);
    }
    painter.fillRect(box, QColor::fromRgbF(0, 0, 0, float(kDim)));
    painter.restore();
}

} // namespace velm::TourWallpaper
