/*
 * Clips a widget's drawing to a rounded shape and scales its opacity, with both setters asking for
 * a repaint.
 */
#include "ui/onboarding/practice/RoundedClipEffect.h"

#include <QPainter>
#include <QPainterPath>

namespace velm {

RoundedClipEffect::RoundedClipEffect(qreal radius, QObject* parent) : QGraphicsEffect(parent), m_radius(radius) {}

void RoundedClipEffect::setRadius(qreal radius)
{
    m_radius = radius;
    update();
}

void RoundedClipEffect::setOpacity(qreal opacity)
{
    if (m_opacity == opacity)
        return;
    m_opacity = opacity;
    update();
}

void RoundedClipEffect::draw(QPainter* painter)
{
    if (m_opacity <= 0)
        return;
    painter->save();
    QPainterPath shape;
    shape.addRoundedRect(boundingRectFor(sourceBoundingRect(Qt::LogicalCoordinates)), m_radius, m_radius);
    // Intersecting keeps a clip the painter already has, so nothing is drawn outside it.
    painter->setClipPath(shape, Qt::IntersectClip);
    // Multiplied, not replaced: 0.5 within 0.5 gives 0.25.
    painter->setOpacity(painter->opacity() * m_opacity);
    drawSource(painter);
    painter->restore();
}

} // namespace velm
