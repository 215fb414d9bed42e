#include "support/EventLoop.h"
#include "ui/meeting/share/ShareGlyphSwap.h"
#include "ui/meeting/share/ShareHoverFill.h"
#include "ui/meeting/share/SharePillSegment.h"
#include "ui/meeting/share/SharePillSegmentButton.h"

#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace velm::test {
namespace {

TEST(SharePill, SegmentsMeetWithSmallCornersAndEndRound)
{
    EXPECT_EQ(sharePillRadii(SharePillSegment::leading), (SharePillCornerRadii{24, 6, 6, 24}));
    EXPECT_EQ(sharePillRadii(SharePillSegment::trailing), (SharePillCornerRadii{6, 24, 24, 6}));
    EXPECT_EQ(sharePillRadii(SharePillSegment::whole), (SharePillCornerRadii{24, 24, 24, 24}));

    const QRectF rect(0, 0, 200, 48);
    const struct {
        SharePillSegment shape;
        QPointF point;
        bool inside;
    } probes[] = {
        {SharePillSegment::leading, {2, 2}, false},   {SharePillSegment::leading, {198, 2}, true},
        {SharePillSegment::trailing, {2, 2}, true},   {SharePillSegment::trailing, {198, 2}, false},
        {SharePillSegment::whole, {2, 46}, false},    {SharePillSegment::whole, {198, 46}, false},
        {SharePillSegment::whole, {100, 24}, true},   {SharePillSegment::leading, {24, 24}, true},
    };
    for (const auto& probe : probes)
        EXPECT_EQ(sharePillSegmentPath(rect, probe.shape).contains(probe.point), probe.inside)
            << int(probe.shape) << " " << probe.point.x() << "," << probe.point.y();
}

TEST(SharePill, ClicksFollowTheRoundedShape)
{
    SharePillSegmentButton button(SharePillSegment::whole);
    button.resize(200, 48);
    button.show();
    QSignalSpy clicks(&button, &QAbstractButton::clicked);
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_EQ(clicks.size(), 0);
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(100, 24));
    EXPECT_EQ(clicks.size(), 1);
    // Near the rounded end but inside the curve still counts.
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(6, 24));
    EXPECT_EQ(clicks.size(), 2);
}

TEST(SharePill, HoverDarkensAtOnceAndFadesBack)
{
    ShareHoverFill fill;
    EXPECT_DOUBLE_EQ(fill.fillAlpha(), 0.045);
    fill.setHovering(true);
    EXPECT_DOUBLE_EQ(fill.fillAlpha(), 0.07);
    EXPECT_FALSE(fill.isFading());
    fill.setHovering(false);
    EXPECT_TRUE(fill.isFading());
    EXPECT_GT(fill.fillAlpha(), 0.045);
    ASSERT_TRUE(waitUntil([&] { return !fill.isFading(); }));
    EXPECT_DOUBLE_EQ(fill.fillAlpha(), 0.045);
    // The access segment's symbols follow the same amount.
    EXPECT_DOUBLE_EQ(fill.mix(0.55, 0.82), 0.55);
}

TEST(SharePill, FillIsTheLabelColourAtRestOpacity)
{
    SharePillSegmentButton button(SharePillSegment::whole);
    button.resize(200, 48);
    QImage image(200, 48, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    button.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    // White under black at 0.045.
    EXPECT_NEAR(qRed(image.pixel(100, 24)), 255 * (1 - 0.045), 1.5);
    EXPECT_EQ(qRed(image.pixel(0, 0)), 255);
}

TEST(SharePill, GlyphSwapsOnlyWithMotion)
{
    ShareGlyphSwap glyph(QStringLiteral("link"));
    glyph.setSymbol(QStringLiteral("doc.on.doc"), true);
    EXPECT_FALSE(glyph.isSwapping());
    EXPECT_EQ(glyph.symbol(), QStringLiteral("doc.on.doc"));
    EXPECT_DOUBLE_EQ(glyph.progress(), 1);

    glyph.setSymbol(QStringLiteral("checkmark"), false);
    EXPECT_TRUE(glyph.isSwapping());
    EXPECT_LT(glyph.progress(), 1);
    ASSERT_TRUE(waitUntil([&] { return !glyph.isSwapping(); }));
    EXPECT_EQ(glyph.symbol(), QStringLiteral("checkmark"));
}

TEST(SharePill, GlyphPicturesAreMadeOncePerSymbolAndPixelRatio)
{
    ShareGlyphSwap glyph(QStringLiteral("link"));
    glyph.setSymbol(QStringLiteral("doc.on.doc"), false);
    glyph.setProgress(0.5);
    const auto paintAt = [&glyph](qreal ratio) {
        QImage target(int(40 * ratio), int(40 * ratio), QImage::Format_ARGB32_Premultiplied);
        target.setDevicePixelRatio(ratio);
        target.fill(Qt::transparent);
        QPainter painter(&target);
        glyph.paint(painter, QRectF(10, 10, 20, 20), Qt::black);
        painter.end();
        return target;
    };
    const QImage first = paintAt(1);
    EXPECT_EQ(glyph.cachedPictures(), 2);
    paintAt(1);
    EXPECT_EQ(glyph.cachedPictures(), 2);
    const QImage sharp = paintAt(2);
    EXPECT_EQ(glyph.cachedPictures(), 4);
    // Mid-swap both symbols are faint: nothing is drawn at full strength.
    int strongest = 0;
    for (int y = 0; y < first.height(); ++y)
        for (int x = 0; x < first.width(); ++x)
            strongest = std::max(strongest, qAlpha(first.pixel(x, y)));
    EXPECT_GT(strongest, 0);
    EXPECT_LT(strongest, 200);
}

} // namespace
} // namespace velm::test
