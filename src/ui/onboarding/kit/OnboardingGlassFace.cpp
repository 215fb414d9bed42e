/*
 * Gives the large button and the glass surface one look. Callers paint the shadows, then the fill,
 * then their content and last the border, so that the border lies over the content. The struct
 * holds just the radius and the quiet flag; scheme and knobs come in with the paint calls, so a
 * changed knob shows at the next repaint.
 */
#include "ui/onboarding/kit/OnboardingGlassFace.h"

#include "ui/kit/ContinuousRoundedRect.h"
#include "ui/kit/KitColors.h"
#include "ui/onboarding/kit/DropShadowCache.h"
#include "ui/onboarding/kit/OnboardingKnobs.h"

#include <QPainter>
#include <QPainterPath>

namespace velm {

QColor OnboardingGlassFace::faceColor(ColorScheme scheme, bool quiet)
{
    // forScheme() takes the light value first, then the dark one.
    if (quiet)
        return forScheme(scheme, whiteAt(0.5), whiteAt(0.04));
    return forScheme(scheme, whiteAt(0.92), whiteAt(0.13));
}

qreal OnboardingGlassFace::shadowOpacity(ColorScheme scheme, const OnboardingKnobs& knobs)
{
    // A knob value of 0.1 stays 0.1 in the light and becomes 0.32 in the dark.
    return knobs.ctaShadowOpacity() * (scheme == ColorScheme::dark ? 3.2 : 1.0);
}

QColor OnboardingGlassFace::borderColor(ColorScheme scheme, const OnboardingKnobs& knobs)
{
    const qreal opacity = knobs.ctaBorderOpacity();
    return forScheme(scheme, blackAt(opacity * 0.9), whiteAt(opacity));
}

void OnboardingGlassFace::paintShadows(QPainter& painter, const QRectF& rect, ColorScheme scheme,
                                       const OnboardingKnobs& knobs) const
{
    const qreal s = shadowOpacity(scheme, knobs);
    DropShadowCache::paint(painter, rect, cornerRadius, 4, QPointF(0, 2), blackAt(s));
    // A tighter, weaker shadow over the wide one darkens the edge close to the face.
    DropShadowCache::paint(painter, rect, cornerRadius, 1, QPointF(0, 1), blackAt(s * 0.6));
}

void OnboardingGlassFace::paintFill(QPainter& painter, const QRectF& rect, ColorScheme scheme) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(continuousRoundedRect(rect, cornerRadius), faceColor(scheme, quiet));
    painter.restore();
}

void OnboardingGlassFace::paintBorder(QPainter& painter, const QRectF& rect, ColorScheme scheme,
                                      const OnboardingKnobs& knobs) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Inside the outline: a half-point line centred a quarter point in.
    painter.setPen(QPen(borderColor(scheme, knobs), 0.5));
    painter.setBrush(Qt::NoBrush);
    // The radius shrinks with the inset, 12 becoming 11.75, which keeps the line parallel to the
    // outline in the corners.
    painter.drawPath(continuousRoundedRect(rect.adjusted(0.25, 0.25, -0.25, -0.25), cornerRadius - 0.25));
    painter.restore();
}

} // namespace velm
