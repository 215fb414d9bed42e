/*
 * Checks two small indicators: the progress ring by the colour of single pixels in a rendered
 * image, and the experimental feature icon by its lit value, which waitUntil follows through the
 * event loop.
 */
#include "ui/kit/SFCircleProgress.h"

#include "support/EventLoop.h"

#include <QFontMetrics>
#include <QImage>

#include <gtest/gtest.h>

using namespace velm;
using velm::test::waitUntil;

namespace {

QImage rendered(QWidget& w)
{
    QImage image(w.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // The flags leave out the window background, so pixels the widget does not paint stay
    // transparent and the alpha read later is its own.
    w.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

} // namespace

TEST(SFCircleProgress, QuarterRevealsTwelveToThree)
{
    QPalette palette;
    palette.setColor(QPalette::WindowText, Qt::red);
    SFCircleProgress ring(40);
    ring.setPalette(palette);
    ring.resize(40, 40);
    ring.setProgress(0.25);
    const QImage image = rendered(ring);
    // On the ring at 1:30 (revealed, red) and at 7:30 (track only, grey).
    auto onRing = [](qreal angleDegrees) {
        const qreal r = 40 * 9.0 / 24; // the symbol's circle, radius 9 of its 24 units
        const qreal a = qDegreesToRadians(angleDegrees);
        return QPoint(int(20 + r * std::sin(a)), int(20 - r * std::cos(a)));
    };
    const QColor revealed = image.pixelColor(onRing(45));
    const QColor track = image.pixelColor(onRing(225));
    EXPECT_GT(revealed.red(), 150);
    EXPECT_LT(revealed.green(), 80);
    EXPECT_LT(track.alpha(), 120) << "the faint grey track";
}

TEST(ExperimentalFeatureIcon, LightsUpWhenShownOnAndFollowsTheSetting)
{
    ExperimentalFeatureIcon icon(true);
    EXPECT_EQ(icon.lit(), 0.0) << "unlit until shown";
    EXPECT_EQ(icon.toolTip(), "Experimental Feature");
    icon.show();
    EXPECT_TRUE(waitUntil([&] { return icon.lit() == 1.0; }, 2000));
    icon.setOn(false);
    EXPECT_TRUE(waitUntil([&] { return icon.lit() == 0.0; }, 2000));
    // It says what it marks, in words that fit its capsule.
    EXPECT_EQ(ExperimentalFeatureIcon::text(), "Experimental");
    QFont font = icon.font();
    font.setPixelSize(10);
    font.setWeight(QFont::Medium);
    // Measured in the font set here, 10 pixels and medium weight; the hint must be strictly wider
    // than the text.
    EXPECT_GT(icon.sizeHint().width(), QFontMetrics(font).horizontalAdvance(ExperimentalFeatureIcon::text()));
}
