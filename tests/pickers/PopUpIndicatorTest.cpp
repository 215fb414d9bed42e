// The pop-up indicator of the pickers: one plain down chevron, not the
// stacked up-down pair.
#include "ui/kit/PopUpIndicator.h"
#include "ui/kit/SymbolIcons.h"
#include "ui/pickers/PickerButtonLook.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace velm {
namespace {

constexpr int kInk = 40; // alpha above which a pixel counts as drawn

bool rowHasInk(const QImage& image, const QRect& area, int y)
{
    for (int x = area.left(); x <= area.right(); ++x) {
        if (qAlpha(image.pixel(x, y)) > kInk)
            return true;
    }
    return false;
}

/// Checks that `area` of `image` holds one down chevron: ink only in its
/// middle band of rows, those rows unbroken, and the topmost of them drawn
/// at the two arms with the middle clear (an up chevron's apex would be there).
void expectOneDownChevron(const QImage& image, const QRect& area)
{
    int top = -1, bottom = -1;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        if (rowHasInk(image, area, y)) {
            if (top < 0)
                top = y;
            bottom = y;
        }
    }
    ASSERT_GE(top, 0) << "no chevron drawn";
    const int third = area.height() / 3;
    EXPECT_GE(top, area.top() + third) << "ink in the upper third: a second chevron above";
    EXPECT_LT(bottom, area.bottom() + 1 - third) << "ink in the lower third";
    for (int y = top; y <= bottom; ++y)
        EXPECT_TRUE(rowHasInk(image, area, y)) << "a gap between two chevrons at row " << y;
    const int middle = area.center().x();
    EXPECT_LE(qAlpha(image.pixel(middle, top)), kInk) << "the top row is an apex, not two arms";
    bool leftArm = false, rightArm = false;
    for (int x = area.left(); x < middle - 1; ++x)
        leftArm = leftArm || qAlpha(image.pixel(x, top)) > kInk;
    for (int x = middle + 2; x <= area.right(); ++x)
        rightArm = rightArm || qAlpha(image.pixel(x, top)) > kInk;
    EXPECT_TRUE(leftArm && rightArm);
}

TEST(PopUpIndicator, IsTheKitsDownChevronSymbol)
{
    EXPECT_EQ(PopUpIndicator::symbolName(), QStringLiteral("chevron.down"));
    EXPECT_FALSE(SymbolIcons::resourcePath(PopUpIndicator::symbolName()).isEmpty());
}

TEST(PopUpIndicator, PaintsOneDownChevron)
{
    QImage image(24, 24, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        PopUpIndicator::paint(painter, QRectF(0, 0, 24, 24), Qt::black);
    }
    expectOneDownChevron(image, image.rect());
}

TEST(PickerButtonLook, DrawsASingleDownChevronAsItsIndicator)
{
    // The plain look: nothing but the label is drawn while not hovered.
    const QString text = QStringLiteral("Auto");
    const QSizeF size = PickerButtonLook::labelSize(text);
    constexpr int kScale = 4; // rows enough to tell one mark from two
    QImage image(size.toSize() * kScale, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.scale(kScale, kScale);
        PickerButtonLook{}.paint(painter, QRectF(QPointF(), size), text, ColorScheme::light);
    }
    const QRectF indicator = PickerButtonLook::indicatorRect(QRectF(QPointF(), size), text);
    ASSERT_TRUE(QRectF(QPointF(), size).contains(indicator));
    const QRect area(QRectF(indicator.topLeft() * kScale, indicator.size() * kScale).toAlignedRect());
    expectOneDownChevron(image, area);
}

} // namespace
} // namespace velm
