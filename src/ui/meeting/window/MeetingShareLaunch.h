#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

namespace velm {

/// Where the share card grows from: the control that opened it, as a unit
/// point of the card, and the short way the card travels as it comes and goes.
struct MeetingShareLaunch {
    static constexpr qreal kInset = 40;
    static constexpr qreal kCardMaxWidth = 384;
    static constexpr qreal kCardMaxHeight = 572;
    static constexpr qreal kTravel = 24;

    /// The size the card may take in a layer of `layer`: 40 points less
    /// each way, never below 0.
    static QSizeF availableSize(QSizeF layer);
    /// `layer` is the layer's frame and `launchFrame` the control's, both in
    /// global coordinates; an empty launch frame grows from the top centre.
    static QPointF anchor(const QRectF& layer, const QRectF& launchFrame);
    /// The offset the card comes in from (it leaves by half of it).
    static QPointF offset(QPointF anchor);
};

} // namespace velm
