/*
 * Works out a menu frame's top-left corner by placing the visible content first and then moving
 * out by the transparent inset.
 */
#include "ui/meeting/toolbar/MeetingMenuPlacement.h"

#include <algorithm>

namespace velm {

QPointF MeetingMenuPlacement::templateMenuTopLeft(QRectF button, qreal inset)
{
    return {button.left() - inset, button.bottom() + kGap - inset};
}

QPointF MeetingMenuPlacement::actionsMenuTopLeft(QRectF button, QSizeF size, qreal inset, std::optional<QRectF> screen)
{
    const qreal contentWidth = size.width() - 2 * inset;
    qreal left = button.center().x() - contentWidth / 2;
    if (screen) {
        left = std::max(left, screen->left() + kScreenMargin);
        const qreal rightLimit = screen->right() - kScreenMargin - contentWidth;
        // On a screen from 0 to 1000 with content 200 wide the limit is 792, so a button centred
        // at 950 gives 792, not 850.
        if (left > rightLimit)
            left = rightLimit;
    }
    return {left - inset, button.bottom() + kGap - inset};
}

} // namespace velm
