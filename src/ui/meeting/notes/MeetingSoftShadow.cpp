/*
 * Places a widget around another one's rectangle, large enough for its shadow layers, and paints
 * them there. The casting rectangle is kept in the parent's coordinates and moved into local ones
 * at paint time.
 */
#include "ui/meeting/notes/MeetingSoftShadow.h"

#include "ui/kit/PanelStyle.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace velm {

MeetingSoftShadow::MeetingSoftShadow(QWidget* parent) : WidgetBase(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
}

void MeetingSoftShadow::cast(const QRect& surface, double cornerRadius, std::vector<Layer> layers)
{
    // The widest layer sets the margin for all four sides: radius 20 with offset (0, 8) needs 28,
    // radius 6 with (0, 1) needs 7, so the widget grows by 28.
    int reach = 0;
    for (const Layer& layer : layers)
        reach = std::max(
            reach, int(std::ceil(layer.radius + std::max(std::abs(layer.offset.x()), std::abs(layer.offset.y())))));
    m_surface = surface;
    m_cornerRadius = cornerRadius;
    m_layers = std::move(layers);
    setGeometry(surface.adjusted(-reach, -reach, reach, reach));
    update();
}

void MeetingSoftShadow::paintEvent(QPaintEvent*)
{
    if (m_surface.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Only around the surface: the surface paints over its own area.
    const QRectF local(m_surface.translated(-geometry().topLeft()));
    for (const Layer& layer : m_layers)
        paintSoftShadow(painter, local, m_cornerRadius, layer.radius, layer.offset, layer.color);
}

} // namespace velm
