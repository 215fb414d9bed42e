/*
 * Works out a tooltip panel's centre by reasoning about its visible content, the frame less
 * `inset` on every side. The above placement returns at once. A side placement picks a side first,
 * and only then shifts the centre to bring the content inside the visible frame.
 */
#include "ui/kit/TooltipPlacement.h"

namespace velm {

namespace {

QRectF visibleContent(QPointF centre, QSizeF panelSize, qreal inset)
{
    const QRectF frame(centre.x() - panelSize.width() / 2, centre.y() - panelSize.height() / 2, panelSize.width(),
                       panelSize.height());
    return frame.adjusted(inset, inset, -inset, -inset);
}

// The inset is taken back so that `gap` separates the anchor from the visible content, not from
// the panel's frame. With the anchor's right edge at 100, gap 4, inset 20 and width 290, the
// centre is at 229, the frame starts at 84 and the content at 104.
QPointF sideCentre(bool trailing, const QRectF& anchor, QSizeF panelSize, qreal gap, qreal inset)
{
    const qreal y = anchor.center().y();
    if (trailing)
        return {anchor.right() + gap - inset + panelSize.width() / 2, y};
    return {anchor.left() - gap + inset - panelSize.width() / 2, y};
}

} // namespace

QPointF tooltipCentre(HoverTooltipPlacement placement, const QRectF& anchor, QSizeF panelSize, qreal gap, qreal inset,
                      const QRectF& visibleFrame)
{
    if (placement == HoverTooltipPlacement::above)
        return {anchor.center().x(), anchor.top() - gap + inset - panelSize.height() / 2};

    const bool preferTrailing = placement == HoverTooltipPlacement::trailing;
    QPointF centre = sideCentre(preferTrailing, anchor, panelSize, gap, inset);
    const QRectF preferred = visibleContent(centre, panelSize, inset);
    const bool fitsHorizontally = preferred.left() >= visibleFrame.left() && preferred.right() <= visibleFrame.right();
    if (!fitsHorizontally) {
        const QPointF other = sideCentre(!preferTrailing, anchor, panelSize, gap, inset);
        const QRectF otherContent = visibleContent(other, panelSize, inset).adjusted(0, 1, 0, -1);
        if (visibleFrame.contains(otherContent))
            centre = other;
    }
    // Pull each edge that sticks out back inside.
    const QRectF content = visibleContent(centre, panelSize, inset);
    // Content no larger than the frame triggers at most one test of each pair. A right edge at
    // 1010 against a limit of 1000 moves the centre 10 to the left.
    if (content.right() > visibleFrame.right())
        centre.rx() -= content.right() - visibleFrame.right();
    if (content.left() < visibleFrame.left())
        centre.rx() += visibleFrame.left() - content.left();
    if (content.bottom() > visibleFrame.bottom())
        centre.ry() -= content.bottom() - visibleFrame.bottom();
    if (content.top() < visibleFrame.top())
        centre.ry() += visibleFrame.top() - content.top();
    return centre;
}

} // namespace velm
