/*
 * Builds each curve as one Bezier segment that ends at (1, 1); Qt starts the spline at (0, 0) by
 * itself.
 */
#include "ui/kit/TimingCurves.h"

#include <QPointF>

namespace velm::TimingCurves {

QEasingCurve cubic(qreal x1, qreal y1, qreal x2, qreal y2)
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(x1, y1), QPointF(x2, y2), QPointF(1, 1));
    return curve;
}

QEasingCurve easeOut()
{
    return cubic(0, 0, 0.58, 1);
}

QEasingCurve revealEaseOut()
{
    return cubic(0.215, 0.61, 0.355, 1);
}

} // namespace velm::TimingCurves
