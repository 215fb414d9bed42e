/*
 * Holds boxBlurred to an exact result by comparing it with a slow reference blur that sums each
 * window afresh for every pixel. Seeded noise images of chosen sizes and radii go through both,
 * and the pixels must match bit for bit. A second test covers what the comparison leaves out:
 * pixel ratio, zero radius and a null image.
 */
#include "ui/onboarding/kit/BoxBlur.h"

#include <QImage>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

using namespace velm;

namespace {

// The blur as defined, one pixel at a time: three box passes of half-width r
// along the rows then the columns, pixels outside counting as transparent,
// each channel's average rounded and held at 255.
QImage definedBlur(const QImage& source, qreal radius)
{
    QImage image = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const double sigma = radius / 2;
    // Three boxes of width w have a joint variance of (w * w - 1) / 4, so w = sqrt(4 * sigma *
    // sigma + 1) and r is half of w - 1. Radius 6 gives sigma 3, w about 6.08, r = 3 and a window
    // of 7; radius 0.5 would round to 0 and is raised to 1.
    const int r = std::max(1, int(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2)));
    const int window = 2 * r + 1;
    const int w = image.width(), h = image.height();
    const auto pass = [&](bool rows) {
        QImage out(image.size(), image.format());
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                int sum[4] = {0, 0, 0, 0};
                for (int d = -r; d <= r; ++d) {
                    const int sx = rows ? x + d : x, sy = rows ? y : y + d;
                    if (sx < 0 || sx >= w || sy < 0 || sy >= h)
                        continue;
                    const std::uint32_t px = reinterpret_cast<const std::uint32_t*>(image.constScanLine(sy))[sx];
                    for (int c = 0; c < 4; ++c)
                        sum[c] += int((px >> (8 * c)) & 0xff);
                }
                std::uint32_t px = 0;
                // Divides by the full window even at the border, so edges fade. With a window of
                // 3, adding 1 first turns a sum of 5 into 2 and a sum of 4 into 1.
                for (int c = 0; c < 4; ++c)
                    px |= std::uint32_t(std::min(255, (sum[c] + window / 2) / window)) << (8 * c);
                reinterpret_cast<std::uint32_t*>(out.scanLine(y))[x] = px;
            }
        image = out;
    };
    // Each pass rounds to whole bytes, so another order of rows and columns could change low bits
    // and break the exact match.
    for (int i = 0; i < 3; ++i) {
        pass(true);
        pass(false);
    }
    return image;
}

QImage noise(QSize size, quint32 seed, bool shadowMask)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    QRandomGenerator random(seed);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const std::uint32_t a = random.bounded(256u);
            // The upper bound is exclusive, so a colour reaches at most its alpha, as
            // premultiplied pixels require.
            const auto channel = [&] { return shadowMask ? 0u : random.bounded(a + 1); };
            line[x] = a << 24 | channel() << 16 | channel() << 8 | channel();
        }
    }
    return image;
}

} // namespace

TEST(BoxBlur, MatchesTheDefinitionAtEverySizeAndReach)
{
    // Radius 60 on 12x8 gives r = 30, a window of 61 that overhangs the image on both sides at
    // every pixel.
    const struct {
        QSize size;
        qreal radius;
        bool shadowMask;
    } cases[] = {
        {{1, 1}, 4, false},  {{9, 5}, 2, false},  {{64, 40}, 6, false}, {{37, 71}, 13, false},  {{12, 8}, 60, false},
        {{3, 90}, 9, false}, {{90, 2}, 9, false}, {{40, 30}, 7, true},  {{200, 1}, 0.5, false}, {{48, 48}, 24.5, false},
    };
    quint32 seed = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size.width() << "x" << c.size.height() << " radius " << c.radius);
        const QImage source = noise(c.size, seed++, c.shadowMask);
        const QImage blurred = boxBlurred(source, c.radius);
        ASSERT_EQ(blurred.size(), source.size());
        EXPECT_EQ(blurred.convertToFormat(QImage::Format_ARGB32_Premultiplied), definedBlur(source, c.radius));
    }
}

TEST(BoxBlur, KeepsThePixelRatioAndLeavesASharpRequestAlone)
{
    QImage source = noise({20, 10}, 7, false);
    source.setDevicePixelRatio(2);
    EXPECT_EQ(boxBlurred(source, 3).devicePixelRatio(), 2);
    EXPECT_EQ(boxBlurred(source, 0), source);
    EXPECT_TRUE(boxBlurred(QImage(), 3).isNull());
}
