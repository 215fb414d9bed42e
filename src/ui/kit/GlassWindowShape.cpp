#include "ui/kit/GlassWindowShape.h"

#include "ui/kit/CompositorStatus.h"
#include "ui/kit/WindowCoverage.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QWidget>

#include <algorithm>

namespace velm {

GlassWindowShape::GlassWindowShape(QWidget& window, Style style, CompositorStatus* status)
    : QObject(&window), m_window(&window), m_style(std::move(style))
{
    CompositorStatus& compositor = status ? *status : CompositorStatus::shared();
    // The visual is chosen when the native window is made: always the
    // translucent one, so that both looks work without a new window.
    window.setAttribute(Qt::WA_TranslucentBackground, true);
    window.installEventFilter(this);
    connect(&compositor, &CompositorStatus::compositedChanged, this, &GlassWindowShape::follow);
    follow(compositor.isComposited());
}

QPainterPath GlassWindowShape::roundedRect(const QRectF& rect, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

QPainterPath GlassWindowShape::currentShape() const
{
    QPainterPath shape = m_style.shape ? m_style.shape() : QPainterPath();
    if (shape.isEmpty()) {
        shape = QPainterPath();
        shape.addRect(QRectF(m_window->rect()));
    }
    return shape;
}

QColor GlassWindowShape::currentFill() const
{
    QColor fill = m_style.fill ? m_style.fill() : m_window->palette().window().color();
    fill.setAlpha(255);
    return fill;
}

QRegion GlassWindowShape::shapeRegion() const
{
    // Only whole pixels the outline covers, so no half-covered edge pixel of
    // the drawing is left outside the fill.
    return QRegion(currentShape().toFillPolygon().toPolygon()) & QRegion(m_window->rect());
}

void GlassWindowShape::follow(bool composited)
{
    const bool opaque = !composited;
    const bool changed = opaque != m_opaque;
    m_opaque = opaque;
    reshape();
    if (changed) {
        m_window->update();
        emit opaqueChanged(opaque);
    }
}

void GlassWindowShape::reshape()
{
    if (!m_window)
        return;
    tellCoverage();
    QRegion region;
    if (!m_opaque) {
        region = m_style.compositedMask ? m_style.compositedMask() : QRegion();
        if (region.isEmpty()) {
            if (!m_window->mask().isEmpty())
                m_window->clearMask();
            return;
        }
    } else {
        region = shapeRegion();
    }
    // An empty mask would mean no mask at all, the whole window shown.
    if (region.isEmpty())
        region = QRegion(0, 0, 1, 1);
    if (region != m_window->mask())
        m_window->setMask(region);
}

void GlassWindowShape::tellCoverage()
{
    const quintptr id = m_window->internalWinId();
    if (!m_style.hidesWhatLiesBehind || !id)
        return;
    // The shape's whole pixels: not the see-through corners or a shadow margin around it.
    QRegion area = shapeRegion();
    if (id == m_toldId && area == m_toldArea)
        return;
    m_toldId = id;
    m_toldArea = area;
    WindowCoverage::shared().setHidesBehind(*m_window, area);
}

bool GlassWindowShape::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window) {
        // A hidden window gets its resize event only when shown.
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show)
            reshape();
        else if (event->type() == QEvent::Paint)
            paintBacking(static_cast<QPaintEvent*>(event)->region()); // before the window's own painting, under it
    }
    return QObject::eventFilter(watched, event);
}

void GlassWindowShape::paintBacking(const QRegion& region)
{
    const QColor fill = currentFill();
    QPainter painter(m_window);
    if (m_opaque) {
        painter.fillRect(m_window->rect(), fill);
        return;
    }
    if (m_style.compositedBacking <= 0)
        return;
    QColor backing = fill;
    backing.setAlphaF(float(std::min<qreal>(1, m_style.compositedBacking)));
    const QPainterPath shape = currentShape();
    // A repaint inside the outline (a list's rows, a level meter) covers
    // whole pixels only: there the outline's antialiased fill is the plain
    // one, and filling the rectangles is far cheaper than the outline.
    const bool inside =
        std::all_of(region.begin(), region.end(), [&](const QRect& rect) { return shape.contains(QRectF(rect)); });
    if (inside && !region.isEmpty()) {
        for (const QRect& rect : region)
            painter.fillRect(rect, backing);
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(shape, backing);
}

} // namespace velm
