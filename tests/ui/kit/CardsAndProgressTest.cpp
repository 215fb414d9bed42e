/*
 * Tests a progress ring, two round close buttons and a card background through their pixels,
 * clicks and animated values. Painting is checked on transparent images, so alpha alone tells what
 * was drawn. Animated values are read twice: straight after the change, before the event loop has
 * run, and again through waitUntil(), which lets the animation finish.
 */
#include "ui/kit/CardBackground.h"
#include "ui/kit/CircularProgress.h"
#include "ui/kit/MeetingModalCloseButton.h"

#include "support/EventLoop.h"

#include <QApplication>
#include <QEnterEvent>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace velm;
using velm::test::waitUntil;

namespace {

// Uses the widget's current size, so the caller has to resize it first.
QImage rendered(QWidget& w)
{
    QImage image(w.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    w.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

} // namespace

TEST(CircularProgress, NothingAtZeroTrackFromTheFirstBit)
{
    CircularProgress ring(72, 6);
    ring.resize(72, 72);
    // The ring is 6 thick, so its bottom stroke covers about rows 66 to 72 and row 68 lies inside
    // it.
    const QPoint trackBottom(36, 68); // on the ring, opposite the arc's start
    EXPECT_EQ(qAlpha(rendered(ring).pixel(trackBottom)), 0);
    // At 0.001 the arc is far from the bottom, so the alpha there is the track's own: 0.3 of 255
    // is about 76, well over 40.
    ring.setProgress(0.001);
    EXPECT_GT(qAlpha(rendered(ring).pixel(trackBottom)), 40) << "the whole track at 0.3";
    ring.setProgress(1);
    ASSERT_TRUE(waitUntil([&] { return ring.shownProgress() == 1.0; }, 2000));
    EXPECT_GT(qAlpha(rendered(ring).pixel(trackBottom)), 240) << "a full opaque ring";
}

TEST(CircularProgress, ProgressSweeps)
{
    CircularProgress ring;
    ring.setProgress(0.6);
    EXPECT_LT(ring.shownProgress(), 0.6);
    // The exact comparison holds only if the sweep ends on the target value itself.
    EXPECT_TRUE(waitUntil([&] { return ring.shownProgress() == 0.6; }, 2000));
}

TEST(CloseButton, CircleIsTheHitShape)
{
    CloseButton close(28);
    close.resize(close.sizeHint());
    QSignalSpy clicked(&close, &QAbstractButton::clicked);
    QTest::mouseClick(&close, Qt::LeftButton, {}, QPoint(14, 14));
    // From the centre (14, 14) this is about 18.4 away, beyond the radius of 14, though still
    // inside the widget's square.
    QTest::mouseClick(&close, Qt::LeftButton, {}, QPoint(1, 1)); // outside the circle
    EXPECT_EQ(clicked.count(), 1);
}

TEST(CardBackground, LightCardHasASharpLineBelow)
{
    QImage image(100, 60, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The painter has its own scope so that it has finished before the pixels are read.
        QPainter p(&image);
        CardBackground{16}.paint(p, QRectF(0, 0, 100, 50), ColorScheme::light, 0);
    }
    EXPECT_EQ(qAlpha(image.pixel(50, 52)), 0) << "no soft shadow further down";
    // The card fills rows 0 to 49, so row 50 is the first one below it.
    EXPECT_GT(qAlpha(image.pixel(50, 50)), 0) << "the one-point line";
}

TEST(MeetingModalCloseButton, WideTargetEscapeAndInstantHover)
{
    QWidget sheet;
    auto* close = new MeetingModalCloseButton(&sheet);
    QSignalSpy clicked(close, &QAbstractButton::clicked);
    sheet.show();
    sheet.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return sheet.isActiveWindow(); }, 3000));
    QTest::mouseClick(close, Qt::LeftButton, {}, QPoint(2, 20)); // 4 points outside the 28-point circle
    EXPECT_EQ(clicked.count(), 1);
    // The key goes to the sheet, not to the button, and still counts as a click.
    QTest::keyClick(&sheet, Qt::Key_Escape);
    EXPECT_EQ(clicked.count(), 2);
    EXPECT_EQ(close->toolTip(), "Close");
    QEnterEvent enter(QPointF(20, 20), QPointF(20, 20), QPointF(20, 20));
    QApplication::sendEvent(close, &enter);
    EXPECT_EQ(close->hoverAmount(), 1.0) << "shows at once";
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(close, &leave);
    // Leaving only starts the fade; the value cannot fall until the event loop runs.
    EXPECT_EQ(close->hoverAmount(), 1.0) << "fades out";
    EXPECT_TRUE(waitUntil([&] { return close->hoverAmount() == 0.0; }, 2000));
}
