/*
 * Compares painting through the cache with painting directly, and counts how often the cache runs
 * its paint callback. The first test draws the same body both ways on equal canvases and allows a
 * small difference per channel. The second keeps one cache and one painter throughout, so its
 * counts add up from draw to draw and the order of its steps matters.
 */
#include "ui/pill/PillPaintCache.h"

#include <QPainter>
#include <QPainterPath>

#include <gtest/gtest.h>

using namespace velm;

namespace {

// The outline is inset by half its width, so a stroke 1 wide stays inside the body. Its radius
// shrinks by the same 0.5, from 16 to 15.5 for a body 32 high, which keeps both curves concentric.
void paintBody(QPainter& painter, const QRectF& body)
{
    QPainterPath shape;
    shape.addRoundedRect(body, body.height() / 2, body.height() / 2);
    painter.fillPath(shape, QColor(30, 30, 32, 235));
    painter.setPen(QPen(QColor(255, 255, 255, 64), 1));
    painter.drawRoundedRect(body.adjusted(0.5, 0.5, -0.5, -0.5), body.height() / 2 - 0.5, body.height() / 2 - 0.5);
}

QImage canvas(qreal scale)
{
    // Sized in device pixels, 150 by 75 at scale 1.25, while the pixel ratio set next lets callers
    // draw in points.
    QImage image(QSize(120, 60) * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    return image;
}

// Reads b within a's bounds, so both images need the same size.
int largestDifference(const QImage& a, const QImage& b)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    return largest;
}

} // namespace

TEST(PillPaintCache, DrawsWhatThePaintDrawsAtAnyScaleAndOffset)
{
    for (const qreal scale : {1.0, 1.25, 2.0}) {
        for (const QPointF offset : {QPointF(0, 0), QPointF(0.5, 0.25), QPointF(3.3, 7.7)}) {
            // Even the zero offset misses the pixel grid at scale 1.25, where x = 10 lands on
            // device pixel 12.5.
            const QRectF body(QPointF(10, 12) + offset, QSizeF(72.5, 32));
            QImage direct = canvas(scale);
            QImage cached = canvas(scale);
            {
                // The inner block ends the painter before the image is compared.
                QPainter painter(&direct);
                painter.setRenderHint(QPainter::Antialiasing);
                paintBody(painter, body);
            }
            PillPaintCache cache;
            {
                QPainter painter(&cached);
                painter.setRenderHint(QPainter::Antialiasing);
                // The bounds leave 2 points around the body for its soft edges. The callback draws
                // at the body's own coordinates, so the layer has to keep the caller's coordinate
                // system.
                cache.draw(painter, body.adjusted(-2, -2, 2, 2), "body",
                           [&](QPainter& layer) { paintBody(layer, body); });
            }
            EXPECT_LE(largestDifference(direct, cached), 3) << scale << " " << offset.x() << "," << offset.y();
        }
    }
}

TEST(PillPaintCache, RedrawsOnlyWhenTheKeyOrThePixelGridChanges)
{
    QImage image = canvas(2);
    QPainter painter(&image);
    PillPaintCache cache;
    int paints = 0;
    const auto draw = [&](const QByteArray& key, QPointF at) {
        const QRectF body(at, QSizeF(40, 20));
        cache.draw(painter, body, key, [&](QPainter& layer) {
            ++paints;
            paintBody(layer, body);
        });
    };
    for (int i = 0; i < 5; ++i)
        draw("lit", {10, 10});
    EXPECT_EQ(paints, 1);
    draw("lit", {20, 10}); // a whole point further: the same image
    EXPECT_EQ(paints, 1);
    // At scale 2 this is device pixel 40.5, so the image made for whole pixels no longer fits.
    draw("lit", {20.25, 10}); // off the pixel grid
    EXPECT_EQ(paints, 2);
    draw("dim", {20.25, 10});
    EXPECT_EQ(paints, 3);
    painter.rotate(10); // not a plain move: painted directly every time
    draw("dim", {20.25, 10});
    draw("dim", {20.25, 10});
    EXPECT_EQ(paints, 5);
    // One image each for "lit" on the grid, "lit" off it and "dim"; the two rotated draws made
    // none.
    EXPECT_EQ(cache.imagesMade(), 3);
}
