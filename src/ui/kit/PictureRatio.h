#pragma once

#include <QPainter>

namespace velm {

/// A painter on a picture takes the picture's pixels per point only from 1
/// up; this applies a smaller one too (a picture drawn as small as a view
/// shown scaled down), so that the painter draws in points either way. Call
/// right after the painter begins.
inline void applyPictureRatio(QPainter& painter, qreal ratio)
{
    const qreal applied = painter.deviceTransform().m11();
    if (applied > 0 && ratio > 0 && applied != ratio)
        painter.scale(ratio / applied, ratio / applied);
}

} // namespace velm
