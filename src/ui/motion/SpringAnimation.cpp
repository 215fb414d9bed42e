/*
 * Lets Qt run a linear animation for as long as a spring takes to settle, then bends its progress
 * through the spring's curve. rebuildCurve() sets curve and duration together, and interpolated()
 * relies on both matching. startSpring() is where reduced motion is applied.
 */
#include "ui/motion/SpringAnimation.h"

#include "ui/motion/ReducedMotion.h"

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <algorithm>
#include <cmath>

namespace velm {

SpringAnimation::SpringAnimation(double response, double dampingFraction, QObject* parent)
    : QVariantAnimation(parent), m_response(response), m_dampingFraction(dampingFraction),
      m_curve(response, dampingFraction)
{
    rebuildCurve();
}

void SpringAnimation::setInitialVelocity(double velocity)
{
    m_initialVelocity = velocity;
    rebuildCurve();
}

void SpringAnimation::rebuildCurve()
{
    m_curve = springs::SpringCurve(m_response, m_dampingFraction, m_initialVelocity);
    // Rounded up so the animation doesn't end before the spring settles: 0.4321 s becomes 433 ms.
    setDuration(int(std::ceil(m_curve.settlingDuration() * 1000)));
}

void SpringAnimation::startSpring(DeletionPolicy policy)
{
    // Qt ignores start() on a running animation, so a restart needs the stop first.
    stop();
    if (m_honoursReducedMotion && ReducedMotion::shared().isOn()) {
        setDuration(0);
    } else {
        // Also brings back the real duration after a reduced-motion start left it at 0.
        rebuildCurve();
    }
    start(policy);
}

QVariant SpringAnimation::interpolated(const QVariant& from, const QVariant& to, qreal progress) const
{
    // Qt hands in the linear fraction of the duration; the spring bends it.
    // Qt's own interpolators clamp nothing, so overshoot carries through for
    // numbers, points, sizes and rectangles; colours are mixed here.
    const double seconds = progress * duration() / 1000.0;
    // With a duration of 500 ms, progress 0.5 looks up the curve at 0.25 s. The last frame and a
    // zero duration use exactly 1, so the end value is hit without any remainder of the spring.
    const qreal k = duration() > 0 && progress < 1 ? m_curve.value(seconds) : 1.0;
    if (from.typeId() == QMetaType::QColor) {
        const QColor a = from.value<QColor>(), b = to.value<QColor>();
        // Overshoot is cut off per channel: from 0.2 to 1.0 with k at 1.1 gives 1.08, held at 1.
        auto mix = [k](float x, float y) { return std::clamp(x + (y - x) * float(k), 0.0f, 1.0f); };
        return QColor::fromRgbF(mix(a.redF(), b.redF()), mix(a.greenF(), b.greenF()), mix(a.blueF(), b.blueF()),
                                mix(a.alphaF(), b.alphaF()));
    }
    return QVariantAnimation::interpolated(from, to, k);
}

} // namespace velm
