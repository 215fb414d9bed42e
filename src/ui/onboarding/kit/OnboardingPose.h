#pragma once

#include <QImage>
#include <QPointF>

class QPainter;

namespace velm {

/// Where and how a snapshot of some content is drawn during a transition:
/// shifted by (x, y) points, blurred by `blur` points (edges fade out) and
/// at `opacity`. Identity draws the snapshot as it is.
struct OnboardingPose {
    qreal x = 0;
    qreal y = 0;
    qreal blur = 0;
    qreal opacity = 1;

    bool operator==(const OnboardingPose&) const = default;

    /// The pose part way (`t` 0…1) from `from` to `to`.
    static OnboardingPose between(const OnboardingPose& from, const OnboardingPose& to, qreal t);

    /// Draws `snapshot` (with its pixel ratio) at `topLeft` in this pose.
    /// The snapshot should leave room around its content for the blur.
    void paint(QPainter& painter, const QImage& snapshot, QPointF topLeft) const;
};

} // namespace velm
