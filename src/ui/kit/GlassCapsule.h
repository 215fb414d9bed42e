#pragma once

#include "ui/kit/ColorScheme.h"

#include <QRectF>

class QPainter;

namespace velm {

/// A capsule-shaped glass background, drawn: the regular material as a
/// tinted fill and a 0.5-point border inside the edge (white 0.12 dark,
/// black 0.08 light). Not emphasised, the whole control is drawn at 0.92.
struct GlassCapsule {
    bool isEmphasized = false;

    /// The opacity the control (content included) is drawn at.
    qreal opacity() const { return isEmphasized ? 1.0 : 0.92; }
    /// Paints the capsule; the caller sets `opacity()` on the painter for
    /// the capsule and its content.
    void paint(QPainter& painter, const QRectF& rect, ColorScheme scheme) const;
};

} // namespace velm
