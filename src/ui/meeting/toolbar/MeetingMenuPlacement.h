#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

namespace velm {

/// Where the toolbar's menus open, in global coordinates (top-left origin, y
/// down). `button` is the button's global rectangle, `size` the panel's frame
/// size and `inset` its transparent margin around the visible content.
struct MeetingMenuPlacement {
    static constexpr qreal kGap = 4;
    static constexpr qreal kScreenMargin = 8;

    /// The template menu: the visible content's left edge on the button's,
    /// its top 4 points below the button.
    static QPointF templateMenuTopLeft(QRectF button, qreal inset);

    /// The actions menu: centred under the button, kept 8 points inside the
    /// screen's available area (the right limit wins when both cannot hold).
    static QPointF actionsMenuTopLeft(QRectF button, QSizeF size, qreal inset, std::optional<QRectF> screen);
};

} // namespace velm
