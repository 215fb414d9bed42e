// The placement rules with the worked examples, converted once from a
// bottom-left screen of height 1000 to the toolkit's top-left coordinates.
#include "ui/panel/PanelGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace velm {
namespace {

using namespace PanelGeometry;

constexpr qreal kInset = 20;

TEST(PanelGeometry, PickerPanelUnderItsButton)
{
    // Owner window left 100, top 800 (bottom-left) = 200 (top-left); button
    // (20, 40, 200 × 28) in the window; panel frame 300 × 340; shadow 10, gap 5.
    const QRectF button(120, 240, 200, 28);
    const QPointF origin = pickerPanelTopLeft(button, {300, 340}, 2 * 10, 2 * 10, 5);
    EXPECT_EQ(origin, QPointF(40, 1000 - 407 - 340));
    const QRectF visible = QRectF(origin, QSizeF(300, 340)).adjusted(kInset, kInset, -kInset, -kInset);
    EXPECT_EQ(visible.left(), 60);
    EXPECT_EQ(visible.right(), 320);      // the button's right edge
    EXPECT_EQ(visible.top(), 1000 - 727); // 5 below the button
    EXPECT_EQ(pickerExcludeFrame(button), QRectF(115, 235, 210, 38));
}

TEST(PanelGeometry, LeadingAlignmentLinesUpLeftEdges)
{
    // Panel 200 wide (frame 240), button 120 wide: the offset is 2r + 200 − 120.
    const QRectF button(100, 100, 120, 24);
    const QPointF trailing = pickerPanelTopLeft(button, {240, 140}, 20, 20, 5);
    const QPointF leading = pickerPanelTopLeft(button, {240, 140}, 20 + 200 - 120, 20, 5);
    EXPECT_EQ(trailing.x() + 240 - kInset, button.right());
    EXPECT_EQ(leading.x() + kInset, button.left());
    EXPECT_EQ(leading.x() + 240 - kInset - button.right(), 80);
    EXPECT_EQ(trailing.y() + kInset, button.bottom() + 5);
}

struct BesideCase {
    const char* name;
    QRectF anchor;
    bool preferTrailing;
    QPointF expected;
};

TEST(PanelGeometry, OriginBesideSwitchesSidesWithOnePointTolerance)
{
    const QRectF screen(0, 0, 1000, 800);
    const QSizeF size(200, 100); // visible 160 × 60
    const BesideCase cases[] = {
        {"trailing fits", {400, 390, 50, 20}, true, {400 + 50 + 10 - 20 + 100, 400}},
        {"trailing off screen: leading", {900, 400, 50, 20}, true, {810, 410}},
        {"leading off screen: trailing", {20, 400, 50, 20}, false, {70 + 10 - 20 + 100, 410}},
        // The leading side overflows the top by 1 point: still fits, then clamped.
        {"1 point over the top still fits", {900, 19, 50, 20}, true, {810, 30}},
        // 2 points over: neither fits; the preferred side, clamped both ways.
        {"2 points over: preferred, clamped", {900, 18, 50, 20}, true, {920, 30}},
    };
    for (const BesideCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(originBeside(c.preferTrailing, c.anchor, 10, size, kInset, screen), c.expected);
    }
    // Without a screen the preferred side is used as it is.
    EXPECT_EQ(originBeside(true, {900, 400, 50, 20}, 10, size, kInset, std::nullopt), QPointF(1040, 410));
}

TEST(PanelGeometry, ClampMeasuresEachCorrectionFromTheUnmovedRectangle)
{
    const QRectF screen(0, 0, 1000, 800);
    // Visible 1160 wide: left −130 and right 1030 are both corrected.
    EXPECT_EQ(clampToScreen({450, 400}, {1200, 100}, kInset, screen), QPointF(550, 400));
    // Visible 860 high: top −50 and bottom 810 likewise.
    EXPECT_EQ(clampToScreen({500, 380}, {200, 900}, kInset, screen), QPointF(500, 420));
    EXPECT_EQ(clampToScreen({500, 380}, {200, 900}, kInset, std::nullopt), QPointF(500, 380));
}

TEST(PanelGeometry, ShowOperations)
{
    const QSizeF size(200, 100);
    // Above: the visible bottom edge 5 above the anchor's top.
    const QPointF above = centreAbove({100, 200, 60, 20}, 5, size, kInset);
    EXPECT_EQ(above, QPointF(130, 165));
    EXPECT_EQ(visibleRect(above, size, kInset).bottom(), 195);
    // Left of: the visible right edge `gap` left, the visible top `topOffset` above.
    const QPointF left = centreLeftOf({500, 300, 100, 40}, 8, 4, size, kInset);
    EXPECT_EQ(visibleRect(left, size, kInset).right(), 492);
    EXPECT_EQ(visibleRect(left, size, kInset).top(), 296);
    // Right of, negative gap: the frame overlaps the anchor by 10, centred on it.
    EXPECT_EQ(topLeftRightOf({100, 200, 50, 40}, -10, 0, size), QPointF(140, 170));
    EXPECT_EQ(topLeftRightOf({100, 200, 50, 40}, 8, 6, size), QPointF(158, 164));
}

TEST(PanelGeometry, PanelSizeFromTheContent)
{
    const qreal nan = std::numeric_limits<qreal>::quiet_NaN();
    const qreal inf = std::numeric_limits<qreal>::infinity();
    EXPECT_EQ(panelSize({40, 20}), QSizeF(100, 50));
    EXPECT_EQ(panelSize({300, 40}), QSizeF(300, 50));
    EXPECT_EQ(panelSize({300, 400}), QSizeF(300, 400));
    for (const QSizeF bad : {QSizeF(nan, 200), QSizeF(300, inf), QSizeF(-1, 200), QSizeF(300, 0)})
        EXPECT_EQ(panelSize(bad), QSizeF(100, 50));
}

} // namespace
} // namespace velm
