/*
 * Blends two poses linearly and draws a snapshot shifted, faded and, where needed, blurred.
 */
#include "ui/onboarding/kit/OnboardingPose.h"

#include "ui/onboarding/kit/BoxBlur.h"

#include <QPainter>

namespace velm {

OnboardingPose OnboardingPose::between(const OnboardingPose& from, const OnboardingPose& to, qreal t)
{
    auto lerp = [t](qreal a, qreal b) { return a + (b - a) * t; };
    return {lerp(from.x, to.x), lerp(from.y, to.y), lerp(from.blur, to.blur), lerp(from.opacity, to.opacity)};
}

void OnboardingPose::paint(QPainter& painter, const QImage& snapshot, QPointF topLeft) const
{
    if (opacity <= 0 || snapshot.isNull())
        return;
    painter.save();
    // Multiplies into the painter's own opacity, so an outer fade is kept; values above 1 are
    // capped.
    painter.setOpacity(painter.opacity() * std::min<qreal>(1, opacity));
    const QPointF at = topLeft + QPointF(x, y);
    // Blur is in points: 3 at pixel ratio 2 passes 6.
    if (blur > 0.01)
        painter.drawImage(at, boxBlurred(snapshot, blur * snapshot.devicePixelRatio()));
    else
        painter.drawImage(at, snapshot);
    painter.restore();
}

} // namespace velm
