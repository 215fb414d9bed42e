/*
 * Paints the same shapes twice over identical grounds, once straight through the painter and once
 * by way of ShapeStamps, and requires the two images to match in every pixel. The ground helper
 * supplies the picture to paint on, and compare counts the pixels that differ and the largest gap.
 * Each test also reads stampsMade(), which shows whether stamps were really used or the painter
 * drew directly, since equal pixels alone cannot tell the two apart.
 */
#include "ui/kit/ShapeStamps.h"
#include "ui/kit/CardBackground.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cstdlib>

#include <gtest/gtest.h>

using namespace velm;

namespace {

/// A ground that differs from pixel to pixel, so any blending difference shows.
QImage ground(QSize size, qreal scale, QImage::Format format)
{
    // Filled in plain ARGB32 and converted afterwards, so setPixel takes the colours as written.
    // The alpha runs from 159 to 255, which makes the premultiplied format blend over translucent
    // pixels too. The scale is set last, because the loops count device pixels.
    QImage image(size * scale, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgba((x * 7) % 256, (y * 13) % 256, (x * y) % 256, 255 - (x + y) % 97));
    image = image.convertToFormat(format);
    image.setDevicePixelRatio(scale);
    return image;
}

struct Placement {
    QPointF at;
    qreal opacity;
};

struct Difference {
    int pixels = 0;  // pixels that differ at all
    int largest = 0; // the largest difference of one channel
};

// Reads b at a's coordinates, so both images must have the same size. For 0xff102030 against
// 0xff102233 it counts one pixel, with a largest difference of 3 from the lowest channel.
Difference compare(const QImage& a, const QImage& b)
{
    Difference difference;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            if (p == q)
                continue;
            ++difference.pixels;
            for (int shift : {0, 8, 16, 24})
                difference.largest =
                    std::max(difference.largest, std::abs(int((p >> shift) & 0xff) - int((q >> shift) & 0xff)));
        }
    return difference;
}

} // namespace

TEST(ShapeStamps, StampedCardBackgroundsGiveTheSamePixelsAsDrawnOnes)
{
    const QRectF card(0, 0, 300, 51);
    // Four kinds of place: the first two differ by a whole 59 pixels at full opacity and share a
    // stamp, while the half pixel down, the half opacity on whole pixels and the quarter pixel
    // across each need their own. The cards are 51 high, so none overlaps the next.
    const QList<Placement> placements{
        {{10, 5}, 1.0}, {{10, 64}, 1.0}, {{11, 123.5}, 0.5}, {{10, 182}, 0.5}, {{10.25, 241}, 1.0}};
    for (qreal scale : {1.0, 2.0})
        for (QImage::Format format : {QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB32})
            for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark})
                for (qreal hover : {0.0, 0.4, 1.0}) {
                    QImage drawn = ground(QSize(330, 310), scale, format);
                    QImage stamped = drawn.copy();
                    // New for each combination, so that stampsMade() counts from zero and no stamp
                    // carries over from another scheme or hover.
                    ShapeStamps stamps;
                    for (bool viaStamps : {false, true}) {
                        // The painter ends with each pass, so both images are finished before they
                        // are compared.
                        QPainter painter(viaStamps ? &stamped : &drawn);
                        for (const Placement& place : placements) {
                            painter.save();
                            painter.translate(place.at);
                            painter.setOpacity(place.opacity);
                            CardBackground{16}.paint(painter, card, scheme, hover, viaStamps ? &stamps : nullptr);
                            painter.restore();
                        }
                    }
                    const QString state = QStringLiteral("scale %1, format %2, %3, hover %4")
                                              .arg(scale)
                                              .arg(int(format))
                                              .arg(scheme == ColorScheme::dark ? "dark" : "light")
                                              .arg(hover);
                    const Difference difference = compare(drawn, stamped);
                    EXPECT_EQ(difference.pixels, 0) << state.toStdString() << ", by up to " << difference.largest;
                    // Guards the comparison above: two untouched grounds would match as well.
                    EXPECT_NE(drawn, ground(QSize(330, 310), scale, format)) << "something was drawn";
                    // Whole-pixel moves reuse the stamps; a new opacity or sub-pixel place makes new
                    // ones. A scaled painter draws directly.
                    const int fills = (hover > 0 ? 2 : 1) + (scheme == ColorScheme::light ? 1 : 0);
                    // For example, light with hover 0.4 has three fills and makes 12 stamps, and
                    // dark without hover has one and makes 4.
                    EXPECT_EQ(stamps.stampsMade(), scale == 1.0 ? fills * 4 : 0) << state.toStdString();
                }
}

TEST(ShapeStamps, ARotatedPainterDrawsDirectly)
{
    QImage image = ground(QSize(120, 120), 1, QImage::Format_ARGB32_Premultiplied);
    QImage expected = image.copy();
    const auto draw = [](QPainter& p) {
        QPainterPath path;
        path.addRoundedRect(QRectF(10, 10, 60, 30), 8, 8);
        p.fillPath(path, QColor(0, 0, 0, 8));
    };
    ShapeStamps stamps;
    for (QImage* target : {&expected, &image}) {
        QPainter painter(target);
        painter.setRenderHint(QPainter::Antialiasing);
        // Moved and turned by 30 degrees, the shape spans roughly x 49 to 116 and y 24 to 80, so
        // it lies wholly inside the 120 pixel image.
        painter.translate(60, 10);
        painter.rotate(30);
        if (target == &image)
            stamps.paint(painter, QRectF(10, 10, 60, 30), QStringLiteral("badge"), draw);
        else
            draw(painter);
    }
    EXPECT_EQ(stamps.stampsMade(), 0);
    EXPECT_EQ(compare(image, expected).pixels, 0);
}
