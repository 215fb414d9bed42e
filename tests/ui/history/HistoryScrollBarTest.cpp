#include "ui/kit/ThinScrollBar.h"

#include <QTest>

#include <gtest/gtest.h>

namespace velm {
namespace {

QPalette paletteOf(bool dark)
{
    QPalette palette;
    palette.setColor(QPalette::Window, dark ? QColor(30, 30, 30) : QColor(236, 236, 236));
    palette.setColor(QPalette::WindowText, dark ? Qt::white : Qt::black);
    return palette;
}

// The bar draws no trough: over a dark page its thumb is light and the
// rest of the bar shows the page, never a light track.
TEST(ThinScrollBarTest, FollowsTheAppearance)
{
    for (const bool dark : {false, true}) {
        QWidget page;
        page.setPalette(paletteOf(dark));
        page.setAutoFillBackground(true);
        page.resize(40, 300);
        auto* bar = new ThinScrollBar(&page);
        bar->setRange(0, 1000);
        bar->setPageStep(250);
        bar->setGeometry(10, 0, ThinScrollBar::kWidth, 300);
        page.show();
        QImage image(page.size(), QImage::Format_ARGB32);
        page.render(&image);

        const QColor pageColor = paletteOf(dark).color(QPalette::Window);
        const QRect thumb = bar->thumbRect().translated(bar->pos());
        ASSERT_FALSE(thumb.isEmpty());
        EXPECT_EQ(image.pixelColor(bar->x() + 5, 299), pageColor) << "a track is drawn; dark " << dark;
        const QColor inThumb = image.pixelColor(thumb.center());
        if (dark)
            EXPECT_GT(inThumb.lightness(), pageColor.lightness()) << "the thumb does not stand out";
        else
            EXPECT_LT(inThumb.lightness(), pageColor.lightness()) << "the thumb does not stand out";
    }
}

TEST(ThinScrollBarTest, DragsTheThumbAndPagesBesideIt)
{
    ThinScrollBar bar;
    bar.setRange(0, 1000);
    bar.setPageStep(250);
    bar.resize(ThinScrollBar::kWidth, 400);
    bar.show();
    const QRect thumb = bar.thumbRect();
    ASSERT_EQ(thumb.top(), 0);

    // A press below the thumb pages down.
    QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(5, 390));
    EXPECT_EQ(bar.value(), 250);

    // Dragging the thumb to the end scrolls to the end.
    bar.setValue(0);
    const QRect start = bar.thumbRect();
    QTest::mousePress(&bar, Qt::LeftButton, {}, start.center());
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 399 + start.center().y()), QPointF(5, 399 + start.center().y()),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&bar, &move);
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(5, 399));
    EXPECT_EQ(bar.value(), 1000);
    EXPECT_FALSE(bar.isSliderDown());
}

// With nothing to scroll there is nothing to draw.
TEST(ThinScrollBarTest, NoThumbWithoutRange)
{
    ThinScrollBar bar;
    bar.setRange(0, 0);
    bar.resize(ThinScrollBar::kWidth, 300);
    EXPECT_TRUE(bar.thumbRect().isEmpty());
}

} // namespace
} // namespace velm
