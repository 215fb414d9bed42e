#pragma once

#include <QEasingCurve>

namespace velm {

/// Cubic timing curves of the views, as Qt easing curves.
namespace TimingCurves {

/// The standard ease-out, control points (0, 0) and (0.58, 1).
QEasingCurve easeOut();
/// The kit's reveal curve, control points (0.215, 0.61) and (0.355, 1).
QEasingCurve revealEaseOut();
/// Any cubic curve from (0, 0) to (1, 1) with the two control points.
QEasingCurve cubic(qreal x1, qreal y1, qreal x2, qreal y2);

} // namespace TimingCurves

} // namespace velm
