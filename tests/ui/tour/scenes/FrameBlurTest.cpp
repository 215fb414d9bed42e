#include "ui/tour/scenes/FrameBlur.h"

#include <QImage>
#include <QRandomGenerator>

#include <algorithm>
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

/// One box pass written plainly: edge pixels extended, each channel's sum
/// rounded to the nearest step.
QImage plainBox(const QImage& image, int radius, bool horizontally)
{
    QImage result = image;
    const int window = 2 * radius + 1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            int sums[4] = {};
            for (int k = -radius; k <= radius; ++k) {
                const QRgb p = horizontally ? image.pixel(std::clamp(x + k, 0, image.width() - 1), y)
                                            : image.pixel(x, std::clamp(y + k, 0, image.height() - 1));
                sums[0] += qRed(p);
                sums[1] += qGreen(p);
                sums[2] += qBlue(p);
                sums[3] += qAlpha(p);
            }
            for (int& sum : sums)
                sum = (sum + window / 2) / window;
            result.setPixel(x, y, qRgba(sums[0], sums[1], sums[2], sums[3]));
        }
    }
    return result;
}

/// The largest difference of a channel between two images of one size.
int largestDifference(const QImage& a, const QImage& b)
{
    int worst = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    }
    return worst;
}

/// Whether every channel stays within its pixel's alpha.
bool premultiplied(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (qRed(p) > qAlpha(p) || qGreen(p) > qAlpha(p) || qBlue(p) > qAlpha(p))
                return false;
        }
    }
    return true;
}

TEST(FrameBlur, TheBoxPassesAreExact)
{
    // Radii inside the image and wider than it.
    for (const int radius : {1, 4, 12, 60}) {
        const QImage source = noise(41, 23);
        QImage rows = source;
        FrameBlur::horizontal(rows, radius);
        EXPECT_EQ(largestDifference(rows, plainBox(source, radius, true)), 0) << "radius " << radius;
        QImage columns = source;
        FrameBlur::vertical(columns, radius);
        EXPECT_EQ(largestDifference(columns, plainBox(source, radius, false)), 0) << "radius " << radius;
    }
}

TEST(FrameBlur, TheMotionBlurMatchesTwoBoxPassesToOneStep)
{
    // Amounts up to the switch's peak at one and two device pixels per point.
    for (const auto& [amount, ratio] : {std::pair{0.8, 1.0}, {3.0, 1.0}, {14.0, 1.0}, {14.0, 2.0}, {9.5, 1.5}}) {
        const QImage source = noise(97, 5);
        const int radius = qRound(0.6 * amount * ratio);
        const QImage expected = plainBox(plainBox(source, radius, true), radius, true);
        QImage blurred = source;
        FrameBlur::motionBlur(blurred, amount, ratio);
        EXPECT_LE(largestDifference(blurred, expected), 1) << "amount " << amount << " at " << ratio;
        EXPECT_TRUE(premultiplied(blurred));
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
