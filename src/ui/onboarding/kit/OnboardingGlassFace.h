#pragma once

#include "ui/kit/ColorScheme.h"

#include <QColor>
#include <QRectF>

class QPainter;

namespace velm {

class OnboardingKnobs;

/// The face shared by the large onboarding button and the glass surface:
/// a white fill (fainter when quiet), a half-point inner border and two
/// black drop shadows, tuned by the knobs' shadow and border opacities.
struct OnboardingGlassFace {
    qreal cornerRadius = 12;
    bool quiet = false;

    /// White (0.13; 0.92), quiet (0.04; 0.5), as (dark; light).
    static QColor faceColor(ColorScheme scheme, bool quiet);
    /// The knobs' shadow opacity, 3.2 times as strong in the dark.
    static qreal shadowOpacity(ColorScheme scheme, const OnboardingKnobs& knobs);
    /// White at the border opacity in the dark, black at 0.9 of it in the light.
    static QColor borderColor(ColorScheme scheme, const OnboardingKnobs& knobs);

    /// The two shadows, painted first.
    void paintShadows(QPainter& painter, const QRectF& rect, ColorScheme scheme, const OnboardingKnobs& knobs) const;
    /// The fill.
    void paintFill(QPainter& painter, const QRectF& rect, ColorScheme scheme) const;
    /// The border, painted over the content.
    void paintBorder(QPainter& painter, const QRectF& rect, ColorScheme scheme, const OnboardingKnobs& knobs) const;
};

} // namespace velm
