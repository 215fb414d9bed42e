// Pictures blurred by our separable Gaussian where Qt's blur effect drew
// them before: the same look within a few levels.
#include "ui/kit/BackdropBlur.h"
#include "ui/kit/KeyView.h"

#include <QPainter>

#include <cmath>
#include <cstdio>

#include <gtest/gtest.h>

using namespace velm;

namespace {

struct Apart {
    double mean = 0;
    int worst = 0;
};

/// Levels apart over the four channels of every pixel.
Apart apart(const QImage& a, const QImage& b)
{
    Apart result;
    double sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* pa = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* pb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            for (const int shift : {0, 8, 16, 24}) {
                const int d = std::abs(int((pa[x] >> shift) & 0xff) - int((pb[x] >> shift) & 0xff));
                sum += d;
                result.worst = std::max(result.worst, d);
            }
        }
    }
    result.mean = sum / (4.0 * a.width() * a.height());
    return result;
}

QImage rendered(QWidget& widget, qreal scale, QPoint offset = {}, QSize room = {})
{
    QImage image((widget.size() + room) * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    widget.render(&image, offset, QRegion(), QWidget::DrawChildren);
    return image;
}

} // namespace

TEST(GaussianBlurLook, ABlurredKeyCapLooksAsQtsBlurDrewIt)
{
    for (const qreal blur : {0.5, 2.0, 5.0, 10.0}) {
        KeyView sharp(QStringLiteral("Ctrl"), 24, 6);
        KeyView blurred(QStringLiteral("Ctrl"), 24, 6, 1, blur);
        sharp.resize(sharp.sizeHint());
        blurred.resize(sharp.size());
        const qreal scale = blurred.devicePixelRatioF();
        // Qt's blur of the sharp cap, with room for its spread, cut back to the cap.
        const int spread = int(std::ceil(blur * 2));
        const QImage padded =
            rendered(sharp, scale, QPoint(spread, spread), QSize(2 * spread, 2 * spread));
        const QImage qts = gaussianBlurred(padded, blur * scale)
                               .copy(QRect(QPoint(spread, spread) * scale, sharp.size() * scale));
        const Apart d = apart(rendered(blurred, scale), qts);
        std::printf("key cap blurred by %.1f: mean %.2f, worst %d levels from Qt's blur\n", blur, d.mean, d.worst);
        EXPECT_LE(d.mean, 2.0) << blur;
        // Below a pixel Qt's blur still spreads a sharp edge over a few:
        // the last frames of the entrance come out a little crisper.
        EXPECT_LE(d.worst, blur < 1 ? 64 : 24) << blur;
    }
}
