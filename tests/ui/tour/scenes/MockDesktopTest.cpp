#include "ui/tour/scenes/MockDesktop.h"
#include "ui/tour/scenes/TourWallpaper.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace velm {
namespace {

/// Whether any pixel of `box` differs clearly from the colour at its
/// top-left corner: something is drawn there.
bool drawsIn(const QImage& image, const QRect& box)
{
    const QRect inside = box.intersected(image.rect());
    if (inside.isEmpty())
        return false;
    const QColor base = image.pixelColor(inside.topLeft());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - base.red()) + std::abs(c.green() - base.green()) + std::abs(c.blue() - base.blue()) >
                90)
                return true;
        }
    return false;
}

TEST(MockDesktop, WallpaperIsOursAndFillsTheDesktopFromTheTopRight)
{
    const QImage& picture = TourWallpaper::image();
    ASSERT_FALSE(picture.isNull()); // made at build time and in the resources
    EXPECT_EQ(picture.size(), QSize(1440, 900));

    // A frame shows the wallpaper's top-right part, dimmed by 24 % black.
    QImage frame(400, 266, QImage::Format_ARGB32_Premultiplied);
    frame.fill(Qt::transparent);
    {
        QPainter painter(&frame);
        TourWallpaper::paint(painter, QRectF(frame.rect()));
    }
    for (const QPoint at : {QPoint(399, 0), QPoint(10, 200)}) {
        const QColor source = picture.pixelColor(at.x() + 1440 - 400, at.y());
        const QColor shown = frame.pixelColor(at);
        EXPECT_NEAR(shown.red(), source.red() * 0.76, 2);
        EXPECT_NEAR(shown.blue(), source.blue() * 0.76, 2);
    }
}

TEST(MockDesktop, NarrowFrameKeepsTheClockAndStatusAndLosesTheTitles)
{
    MockDesktop desktop;
    desktop.setClockText(QStringLiteral("Mon 12 Oct 10:24"));
    desktop.resize(400, MockDesktop::kHeight);
    const MockDesktop::BarLayout bar = desktop.barLayout();
    EXPECT_EQ(bar.bar, QRectF(400 - 1440, 0, 1440, 24));
    EXPECT_DOUBLE_EQ(bar.clock.right(), 400 - MockDesktop::kBarInset);
    for (const QRectF& shown : {bar.clock, bar.settings, bar.network, bar.icon}) {
        EXPECT_GE(shown.left(), 0);
        EXPECT_LE(shown.right(), 400);
        EXPECT_GE(shown.top(), 0);
        EXPECT_LE(shown.bottom(), 24);
    }
    for (const QRectF& cut : {bar.launcher, bar.file, bar.edit})
        EXPECT_LT(cut.right(), 0);
    // The right-hand items keep their spacing from the clock back.
    EXPECT_DOUBLE_EQ(bar.clock.left() - bar.settings.right(), MockDesktop::kItemSpacing);
    EXPECT_DOUBLE_EQ(bar.network.left() - bar.icon.right(), MockDesktop::kItemSpacing);

    // On screen: ink where the clock and the symbols are, none in the
    // middle of the bar; the rounded corner shows nothing.
    const QImage grab = desktop.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const qreal ratio = grab.devicePixelRatio();
    const auto pixels = [ratio](const QRectF& r) {
        return QRect(QPointF(r.topLeft() * ratio).toPoint(), QPointF(r.bottomRight() * ratio).toPoint());
    };
    EXPECT_TRUE(drawsIn(grab, pixels(bar.clock)));
    EXPECT_TRUE(drawsIn(grab, pixels(bar.network)));
    EXPECT_FALSE(drawsIn(grab, pixels(QRectF(40, 4, 100, 16))));
    EXPECT_EQ(grab.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(grab.pixelColor(int(200 * ratio), int(150 * ratio)).alpha(), 255);
}

} // namespace
} // namespace velm
