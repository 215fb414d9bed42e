#include "ui/tour/scenes/FrameBlur.h"

#include <QImage>
#include <QRandomGenerator>

#include <cstdlib>

#include <gtest/gtest.h>

namespace velm {
namespace {

/// A black image with one vertical stripe of an opaque colour.
QImage stripe()
{
    QImage image(41, 9, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    for (int y = 0; y < image.height(); ++y)
        image.setPixel(20, y, qRgba(200, 100, 50, 255));
    return image;
}

TEST(FrameBlur, TheMotionBlurSpreadsSidewaysOnlyAndKeepsTheChannelsApart)
{
    QImage image = stripe();
    const QImage before = image;
    FrameBlur::motionBlur(image, 0.5, 1);
    EXPECT_EQ(image, before);

    // Amount 10: radius 6, twice; every row the same, the ink kept.
    FrameBlur::motionBlur(image, 10, 1);
    for (int y = 1; y < image.height(); ++y)
        EXPECT_EQ(image.pixel(15, y), image.pixel(15, 0));
    qint64 red = 0, green = 0, blue = 0, alpha = 0;
    for (int x = 0; x < image.width(); ++x) {
        const QRgb pixel = image.pixel(x, 4);
        red += qRed(pixel);
        green += qGreen(pixel);
        blue += qBlue(pixel);
        alpha += qAlpha(pixel);
    }
    EXPECT_NEAR(red, 200, 13);
    EXPECT_NEAR(green, 100, 13);
    EXPECT_NEAR(blue, 50, 13);
    EXPECT_NEAR(alpha, 255, 13);
    EXPECT_GT(qAlpha(image.pixel(20 - 8, 4)), 0);
    EXPECT_EQ(qAlpha(image.pixel(20 - 13, 4)), 0);
    // Premultiplied pixels stay valid: no channel above the alpha.
    for (int x = 0; x < image.width(); ++x) {
        const QRgb pixel = image.pixel(x, 4);
        EXPECT_LE(qRed(pixel), qAlpha(pixel) + 1);
    }
}

/// Noise of valid premultiplied pixels, with a transparent band and an opaque one.
QImage noise(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    QRandomGenerator random(7);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int alpha = x < 10 ? 0 : x < 30 ? 255 : int(random.bounded(256));
            image.setPixel(x, y,
                           qRgba(int(random.bounded(alpha + 1)), int(random.bounded(alpha + 1)),
                                 int(random.bounded(alpha + 1)), alpha));
        }
    }
    return image;
}

TEST(FrameBlur, TheMotionBlurMatchesTwoBoxPassesToOneStep)
{
    // Amounts up to the switch's peak at one and two device pixels per point.
    for (const auto& [amount, ratio] : {std::pair{0.8, 1.0}, {3.0, 1.0}, {14.0, 1.0}, {14.0, 2.0}, {9.5, 1.5}}) {
        QImage blurred = noise(97, 5);
        QImage expected = blurred;
        const int radius = qRound(0.6 * amount * ratio);
        FrameBlur::horizontal(expected, radius);
        FrameBlur::horizontal(expected, radius);
        FrameBlur::motionBlur(blurred, amount, ratio);
        int worst = 0;
        for (int y = 0; y < blurred.height(); ++y) {
            for (int x = 0; x < blurred.width(); ++x) {
                const QRgb a = blurred.pixel(x, y);
                const QRgb b = expected.pixel(x, y);
                worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                  std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
                ASSERT_LE(qRed(a), qAlpha(a));
                ASSERT_LE(qGreen(a), qAlpha(a));
                ASSERT_LE(qBlue(a), qAlpha(a));
            }
        }
        EXPECT_LE(worst, 1) << "amount " << amount << " at " << ratio;
    }
}

TEST(FrameBlur, TheVerticalBlurKeepsTheColumns)
{
    QImage image = stripe();
    FrameBlur::vertical(image, 3);
    EXPECT_EQ(image, stripe());
    // An opaque image's edges keep their weight.
    QImage solid(10, 10, QImage::Format_ARGB32_Premultiplied);
    solid.fill(QColor(10, 20, 30));
    const QImage untouched = solid;
    FrameBlur::horizontal(solid, 4);
    FrameBlur::vertical(solid, 4);
    EXPECT_EQ(solid, untouched);
}

} // namespace
} // namespace velm
