/*
 * Shows the inherited aurora's latest frame cut to rounded corners and faded, repainting whenever
 * the radius is set or the opacity changes.
 */
#include "ui/onboarding/practice/ClippedAuroraView.h"

#include <QPainter>
#include <QPainterPath>

namespace velm {

// The processor backend is what gives paintEvent a frame image to clip and fade.
ClippedAuroraView::ClippedAuroraView(qreal radius, QWidget* parent)
    : AuroraView(parent, Backend::processor), m_radius(radius)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ClippedAuroraView::setRadius(qreal radius)
{
    m_radius = radius;
    update();
}

void ClippedAuroraView::setOpacity(qreal opacity)
{
    if (m_opacity == opacity)
        return;
    m_opacity = opacity;
    update();
}

void ClippedAuroraView::paintEvent(QPaintEvent*)
{
    // Before its first frame (a view not yet on an exposed window) it draws nothing.
    const QImage& frame = processorFrame();
    if (frame.isNull() || m_opacity <= 0)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), m_radius, m_radius);
    p.setClipPath(shape);
    p.setOpacity(m_opacity);
    // The frame is stretched to the widget's rect, so its own pixel size need not match.
    p.drawImage(QRectF(rect()), frame);
}

} // namespace velm
