#pragma once

#include "ui/kit/ColorScheme.h"

#include <QColor>
#include <QMargins>
#include <QRectF>

class QPainter;

namespace velm {

/// The surface of every floating panel: a translucent, slightly tinted
/// rounded plate with a hairline rim and a faint outline shadow. Painted
/// behind the panel's content; `clipPath` is where the content belongs.
struct PanelStyle {
    qreal cornerRadius = 8;

    /// The plate (material, tint, white wash) under the content.
    void paintBackground(QPainter& painter, const QRectF& rect, ColorScheme scheme) const;
    /// The rim over the content: white 0.12, one point, in both appearances.
    void paintRim(QPainter& painter, const QRectF& rect) const;
    /// The tight shadow around the plate (black 0.4, radius 1), painted first.
    void paintOutlineShadow(QPainter& painter, const QRectF& rect) const;
};

/// The soft shadow around a panel (black 0.1, blur `radius`), which also
/// pads the panel by twice the radius on every side.
struct PanelShadow {
    qreal radius = 0;

    QMargins margins() const;
    /// Paints the shadow of a rounded plate of `cornerRadius` at `rect`.
    void paint(QPainter& painter, const QRectF& rect, qreal cornerRadius) const;
};

/// A soft shadow of a rounded rectangle by stacking fading outlines; shared
/// by the kit's shadows. `offset` moves it, `color` is its darkest value.
void paintSoftShadow(QPainter& painter, const QRectF& rect, qreal cornerRadius, qreal blurRadius, QPointF offset,
                     const QColor& color);
/// Shadow pictures drawn so far, over all soft shadows (tests).
int softShadowPicturesMade();

} // namespace velm
