#include "ui/kit/SeparableGaussianBlur.h"

#include <QPainter>
#include <QSemaphore>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

using namespace velm;

namespace {

/// Stripes of colour and transparency, tall enough to be shared out in bands.
QImage stripes()
{
    QImage image(333, 517, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    for (int y = 0; y < image.height(); y += 23)
        p.fillRect(QRect(0, y, image.width(), 9), QColor(240, 30, 90));
    p.fillRect(QRect(100, 0, 7, image.height()), QColor(20, 200, 250, 128));
    p.setPen(Qt::white);
    p.drawLine(0, 0, image.width(), image.height());
    return image;
}

} // namespace

TEST(SeparableGaussianBlur, AFlatPictureStaysFlatInsideAndFadesAtItsEdges)
{
    // The fixed point rounds a flat area back to its own colour at every
    // width, the widest with the most taps; only the edges fade.
    QImage flat(300, 200, QImage::Format_ARGB32_Premultiplied);
    flat.fill(QColor(37, 120, 201));
    for (const qreal sigma : {0.5, 2.0, 3.9, 12.0}) {
        const QImage blurred = separableGaussianBlurred(flat, sigma);
        const int inside = int(std::ceil(3 * sigma));
        for (int y = inside; y < flat.height() - inside; ++y)
            for (int x = inside; x < flat.width() - inside; ++x)
                ASSERT_EQ(blurred.pixel(x, y), flat.pixel(x, y)) << "sigma " << sigma << " at " << x << ", " << y;
        // At a corner the taps past both edges fall on transparency.
        double all = 0;
        double kept = 0;
        for (int k = -100; k <= 100; ++k) {
            const double g = std::exp(-double(k) * k / (2 * sigma * sigma));
            all += g;
            kept += k >= 0 ? g : 0;
        }
        EXPECT_NEAR(qAlpha(blurred.pixel(0, 0)), 255 * (kept / all) * (kept / all), 1.5) << "sigma " << sigma;
    }
}

TEST(SeparableGaussianBlur, BandsOnOtherThreadsGiveTheSamePicture)
{
    const QImage image = stripes();
    QThreadPool none;
    none.setMaxThreadCount(0);
    QThreadPool many;
    many.setMaxThreadCount(8);
    for (const qreal sigma : {1.0, 2.0, 7.5})
        EXPECT_EQ(separableGaussianBlurred(image, sigma, &many), separableGaussianBlurred(image, sigma, &none))
            << "sigma " << sigma;
}

TEST(SeparableGaussianBlur, ColoursStayWithinTheirAlphaAndNothingIsNotBlurred)
{
    const QImage image = stripes();
    const QImage blurred = separableGaussianBlurred(image, 3);
    for (int y = 0; y < blurred.height(); ++y) {
        for (int x = 0; x < blurred.width(); ++x) {
            const QRgb p = blurred.pixel(x, y);
            ASSERT_LE(std::max({qRed(p), qGreen(p), qBlue(p)}), qAlpha(p)) << x << ", " << y;
        }
    }
    for (const qreal sigma : {0.0, -1.0, 0.05, qQNaN(), qInf()})
        EXPECT_EQ(separableGaussianBlurred(image, sigma), image) << "sigma " << sigma;
    EXPECT_TRUE(separableGaussianBlurred(QImage(), 2).isNull());
    // Another format comes back premultiplied, blurred all the same.
    const QImage straight = image.convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(separableGaussianBlurred(straight, 2), separableGaussianBlurred(image, 2));
}

TEST(SeparableGaussianBlur, APictureBlurredAsItIsDrawnInBandsMatchesItsWholeBlurWithTheColourOver)
{
    const QColor veil(120, 110, 100, 130);
    const QImage whole = stripes();
    QImage opaque(whole.size(), QImage::Format_ARGB32_Premultiplied);
    opaque.fill(QColor(10, 20, 30));
    QPainter(&opaque).drawImage(0, 0, whole);
    for (const bool seeThrough : {true, false}) {
        const QImage& source = seeThrough ? whole : opaque;
        QImage reference = separableGaussianBlurred(source, 2.5);
        QPainter(&reference).fillRect(reference.rect(), veil);
        // Drawn a band at a time, the helpers blurring behind the drawing.
        QImage drawn(source.size(), QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::transparent);
        SeparableGaussianBlurStream stream(drawn, 2.5, qPremultiply(veil.rgba()));
        for (int top = 0; top < source.height(); top += 60) {
            QPainter p(&drawn);
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.drawImage(QPoint(0, top), source, QRect(0, top, source.width(), 60));
            p.end();
            stream.rowsDrawn(std::min(source.height(), top + 60));
        }
        bool sourceOpaque = seeThrough;
        const QImage blurred = stream.finish(&sourceOpaque);
        EXPECT_EQ(sourceOpaque, !seeThrough);
        ASSERT_EQ(blurred.size(), reference.size());
        int worst = 0;
        for (int y = 0; y < blurred.height(); ++y)
            for (int x = 0; x < blurred.width(); ++x) {
                const QRgb a = blurred.pixel(x, y);
                const QRgb b = reference.pixel(x, y);
                worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                  std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
            }
        EXPECT_LE(worst, 1) << "see-through " << seeThrough;
    }
    // Too narrow to blur: the picture itself with the colour over it.
    SeparableGaussianBlurStream none(whole, 0.01, qPremultiply(veil.rgba()));
    QImage plain = whole;
    QPainter(&plain).fillRect(plain.rect(), veil);
    bool sourceOpaque = true;
    EXPECT_LE(std::abs(qRed(none.finish(&sourceOpaque).pixel(5, 3)) - qRed(plain.pixel(5, 3))), 1);
    EXPECT_FALSE(sourceOpaque);
}

TEST(SeparableGaussianBlur, DrawingThatNeedsThePoolGoesOnWhileThePictureIsBlurred)
{
    // The raster engine shares a large fill out over the global pool: the
    // helpers must leave the pool's threads free for it while they wait for
    // rows, however few threads the pool has.
    const QImage source = stripes();
    const QImage reference = separableGaussianBlurred(source, 2, nullptr);
    for (const int threads : {1, 2, 3}) {
        QThreadPool pool;
        pool.setMaxThreadCount(threads);
        QImage drawn(source.size(), QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::transparent);
        SeparableGaussianBlurStream stream(drawn, 2, 0, &pool);
        for (int top = 0; top < source.height(); top += 100) {
            QSemaphore painted;
            pool.start([&] {
                QPainter p(&drawn);
                p.setCompositionMode(QPainter::CompositionMode_Source);
                p.drawImage(QPoint(0, top), source, QRect(0, top, source.width(), 100));
                p.end();
                painted.release();
            });
            // Bounded only so that a stuck pool fails the test instead of hanging it.
            ASSERT_TRUE(painted.tryAcquire(1, 60000)) << threads << " threads, rows from " << top;
            stream.rowsDrawn(std::min(source.height(), top + 100));
        }
        EXPECT_EQ(stream.finish(), reference) << threads << " threads";
    }
}

namespace {

/// `image` blurred in doubles by a sampled Gaussian reaching six sigmas,
/// each way in turn, pixels past the edges transparent: the blur as it
/// should be, to within the rounding to levels.
std::vector<double> trueGaussian(const QImage& image, double sigma)
{
    const int reach = int(std::ceil(6 * sigma));
    std::vector<double> kernel;
    double sum = 0;
    for (int k = -reach; k <= reach; ++k)
        sum += kernel.emplace_back(std::exp(-double(k) * k / (2 * sigma * sigma)));
    const int w = image.width();
    const int h = image.height();
    const auto at = [w](int x, int y, int c) {
        return (std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4 + std::size_t(c);
    };
    std::vector<double> across(std::size_t(w) * std::size_t(h) * 4);
    std::vector<double> out(across.size());
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x)
            for (int k = std::max(-reach, -x); k <= std::min(reach, w - 1 - x); ++k) {
                const QRgb p = row[x + k];
                const double g = kernel[std::size_t(k + reach)] / sum;
                const int channels[] = {qRed(p), qGreen(p), qBlue(p), qAlpha(p)};
                for (int c = 0; c < 4; ++c)
                    across[at(x, y, c)] += g * channels[c];
            }
    }
    for (int y = 0; y < h; ++y)
        for (int k = std::max(-reach, -y); k <= std::min(reach, h - 1 - y); ++k)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 4; ++c)
                    out[at(x, y, c)] += kernel[std::size_t(k + reach)] / sum * across[at(x, y + k, c)];
    return out;
}

} // namespace

TEST(SeparableGaussianBlur, AreasOfOneColourBlurAsTheGaussianDoesBesideDetailAndAtTheEdges)
{
    // A window's picture: wide flat areas (opaque, see-through, half
    // transparent) around lines of text, a plate square or cut round, the
    // detail on and beside the places where rows are shared out in blocks.
    struct Case {
        const char* name;
        bool rounded;
        QColor plate;
    };
    const Case cases[] = {
        {"opaque square", false, QColor(236, 230, 220)},
        {"opaque rounded", true, QColor(236, 230, 220)},
        {"translucent rounded", true, QColor(255, 255, 255, 236)},
        {"see-through square", false, Qt::transparent},
    };
    for (const Case& c : cases) {
        QImage image(1100, 230, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(c.plate);
            if (c.rounded)
                p.drawRoundedRect(QRectF(image.rect()), 24, 24);
            else
                p.fillRect(image.rect(), c.plate);
            p.fillRect(QRect(0, 0, image.width(), 40), QColor(40, 50, 70)); // a toolbar
            for (const int x : {20, 250, 255, 256, 300, 511, 700, 1023, 1090})
                p.fillRect(QRect(x, 70 + x % 50, 9, 5), Qt::black); // glyphs across the blocks
            p.fillRect(QRect(64, 150, 1, 1), QColor(200, 20, 20, 200));
        }
        for (const qreal sigma : {1.0, 2.0, 4.0}) {
            const QImage blurred = separableGaussianBlurred(image, sigma);
            const std::vector<double> expected = trueGaussian(image, sigma);
            double worst = 0;
            for (int y = 0; y < image.height(); ++y) {
                const auto* row = reinterpret_cast<const QRgb*>(blurred.constScanLine(y));
                for (int x = 0; x < image.width(); ++x) {
                    const int channels[] = {qRed(row[x]), qGreen(row[x]), qBlue(row[x]), qAlpha(row[x])};
                    for (int ch = 0; ch < 4; ++ch)
                        worst =
                            std::max(worst, std::abs(channels[ch] - expected[(std::size_t(y) * 1100 + x) * 4 + ch]));
                }
            }
            EXPECT_LE(worst, 2) << c.name << ", sigma " << sigma;
            // Inside the flat plate its colour to the level.
            const QRgb plate = image.pixel(600, 200);
            EXPECT_EQ(blurred.pixel(600, 200), plate) << c.name << ", sigma " << sigma;
            EXPECT_EQ(blurred.pixel(900, 20), image.pixel(900, 20)) << c.name << ", sigma " << sigma;
        }
    }
}

TEST(SeparableGaussianBlur, TheColourLaidOverRoundsAlikeAlongTheWholeRow)
{
    // Rows are laid over eight pixels at a time and the rest one at a time:
    // a pixel and its twin eight along, one in each, come out the same, and
    // as the colour over it rounds.
    QImage image(12, 256, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < 4; ++x) {
            const int alpha = (y * 7 + x * 61) % 256;
            row[x] = row[x + 8] = qRgba(alpha * x / 3, alpha * (255 - y) / 255, alpha * y / 255, alpha);
            row[x + 4] = row[x];
        }
    }
    for (const QColor veil : {QColor(0, 0, 0, 31), QColor(120, 110, 100, 130), QColor(255, 255, 255, 254)}) {
        SeparableGaussianBlurStream none(image, 0.01, qPremultiply(veil.rgba())); // too narrow to blur
        const QImage laid = none.finish();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < 4; ++x) {
                ASSERT_EQ(laid.pixel(x, y), laid.pixel(x + 8, y)) << x << ", " << y;
                const QRgb p = image.pixel(x, y);
                const QRgb o = qPremultiply(veil.rgba());
                const int keep = 255 - veil.alpha();
                const auto channel = [keep](int over, int value) { return over + (value * keep + 127) / 255; };
                EXPECT_LE(std::abs(qAlpha(laid.pixel(x, y)) - channel(qAlpha(o), qAlpha(p))), 1) << x << ", " << y;
                EXPECT_LE(std::abs(qRed(laid.pixel(x, y)) - channel(qRed(o), qRed(p))), 1) << x << ", " << y;
            }
    }
}
