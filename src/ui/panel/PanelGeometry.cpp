/*
 * Computes panel sizes and positions from plain rectangles, without state or widgets. Inputs must
 * share one coordinate system, with y growing downwards. The inset converts between the frame and
 * the smaller visible content that gaps and screen limits refer to.
 */
#include "ui/panel/PanelGeometry.h"

#include <cmath>

namespace velm::PanelGeometry {

QSizeF panelSize(QSizeF fitting)
{
    const auto usable = [](qreal value) { return std::isfinite(value) && value > 0; };
    // One unusable side discards both: 300 x 0 gives the minimum size, not a width of 300.
    if (!usable(fitting.width()) || !usable(fitting.height()))
        return kMinimumSize;
    return {std::max(kMinimumSize.width(), fitting.width()), std::max(kMinimumSize.height(), fitting.height())};
}

QRectF visibleRect(QPointF centre, QSizeF size, qreal inset)
{
    return {centre.x() - size.width() / 2 + inset, centre.y() - size.height() / 2 + inset, size.width() - 2 * inset,
            size.height() - 2 * inset};
}

QPointF clampToScreen(QPointF centre, QSizeF size, qreal inset, std::optional<QRectF> screen)
{
    if (!screen)
        return centre;
    // Measured once, before any shift. Content no larger than the screen needs at most one
    // correction per axis: a right edge 20 past the screen moves the centre 20 left.
    const QRectF visible = visibleRect(centre, size, inset);
    const QRectF& s = *screen;
    if (visible.right() > s.right())
        centre.rx() -= visible.right() - s.right();
    if (visible.left() < s.left())
        centre.rx() += s.left() - visible.left();
    if (visible.top() < s.top())
        centre.ry() += s.top() - visible.top();
    if (visible.bottom() > s.bottom())
        centre.ry() -= visible.bottom() - s.bottom();
    return centre;
}

QPointF originBeside(bool preferTrailing, QRectF anchor, qreal gap, QSizeF size, qreal inset,
                     std::optional<QRectF> screen)
{
    const qreal y = anchor.center().y();
    // Anchor right 100, gap 8, inset 20 and width 240 give centre 208: the frame starts at 88 and
    // the visible content at 108.
    const QPointF trailing(anchor.right() + gap - inset + size.width() / 2, y);
    const QPointF leading(anchor.left() - gap + inset - size.width() / 2, y);
    const QPointF preferred = preferTrailing ? trailing : leading;
    const QPointF alternative = preferTrailing ? leading : trailing;
    if (!screen)
        return preferred;
    const QRectF visible = visibleRect(preferred, size, inset);
    // Only the horizontal fit decides the side; clamping corrects any vertical overhang.
    if (visible.left() >= screen->left() && visible.right() <= screen->right())
        return clampToScreen(preferred, size, inset, screen);
    // The other side must fit in both directions, with one unit of slack at top and bottom. If it
    // does not, the preferred side is pushed onto the screen.
    const QRectF other = visibleRect(alternative, size, inset).adjusted(0, 1, 0, -1);
    if (screen->contains(other))
        return clampToScreen(alternative, size, inset, screen);
    return clampToScreen(preferred, size, inset, screen);
}

QPointF centreAbove(QRectF anchor, qreal gap, QSizeF size, qreal inset)
{
    // Top 500, gap 8, inset 20 and height 140 give 442, so the visible bottom lies at 492.
    return {anchor.center().x(), anchor.top() - gap + inset - size.height() / 2};
}

QPointF centreLeftOf(QRectF rect, qreal gap, qreal topOffset, QSizeF size, qreal inset)
{
    return {rect.left() - gap + inset - size.width() / 2, rect.top() - topOffset - inset + size.height() / 2};
}

QPointF topLeftRightOf(QRectF anchor, qreal gap, qreal verticalOffset, QSizeF size)
{
    return {anchor.right() + gap, anchor.center().y() - verticalOffset - size.height() / 2};
}

QPointF pickerPanelTopLeft(QRectF button, QSizeF size, qreal trailingOffset, qreal shadowMargin, qreal gap)
{
    // Subtracting the margin lifts the frame so the content keeps the gap: bottom 40, gap 6 and
    // margin 20 give 26, with the content at 46.
    return {button.right() + trailingOffset - size.width(), button.bottom() + gap - shadowMargin};
}

QRectF pickerExcludeFrame(QRectF button)
{
    return button.adjusted(-5, -5, 5, 5);
}

} // namespace velm::PanelGeometry
