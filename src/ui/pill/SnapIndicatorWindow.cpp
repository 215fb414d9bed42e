#include "ui/pill/SnapIndicatorWindow.h"

#include "ui/kit/GlassWindowShape.h"
#include "ui/kit/ShowOnAllWorkspaces.h"
#include "util/NotificationCenter.h"

#include <QPainter>
#include <QPainterPath>

namespace velm {

SnapIndicatorWindow::SnapIndicatorWindow(const SnapPoint& point, NotificationCenter& bus, CompositorStatus* compositor,
                                         QWidget* parent)
    : WidgetBase(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus |
                          Qt::WindowTransparentForInput),
      m_point(point)
{
    setObjectName(QStringLiteral("SnapIndicatorWindow"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedSize(QSizeF(SnapPoints::kPillWindowSize).toSize());
    move(QPointF(point.x, point.y).toPoint());
    bus.addObserver(QStringLiteral("DynamicRecorderNearestSnapUpdated"), this,
                    [this](const Notification& notification) { nearestUpdated(notification.object); });
    // Without a compositing manager the window is cut to the mark, drawn
    // over black as it looked there before; it follows a compositor
    // starting or stopping while the pill is dragged.
    m_shape = new GlassWindowShape(
        *this, {[this] { return GlassWindowShape::roundedRect(markRect(), 20); }, [] { return QColor(Qt::black); }, 0},
        compositor);
}

bool SnapIndicatorWindow::drawsOpaque() const
{
    return m_shape->isOpaque();
}

void SnapIndicatorWindow::setSnapPoint(const SnapPoint& point)
{
    m_point = point;
    move(QPointF(point.x, point.y).toPoint());
    m_shape->reshape(); // the mark's edge follows the new place
    update();
}

QRectF SnapIndicatorWindow::markRect() const
{
    const QSizeF mark(144, 40);
    const qreal x = (width() - mark.width()) / 2;
    qreal y = (height() - mark.height()) / 2;
    if (m_point.yEdge == SnapEdgeYPosition::top)
        y = 4;
    else if (m_point.yEdge == SnapEdgeYPosition::bottom)
        y = height() - 4 - mark.height();
    return {x, y, mark.width(), mark.height()};
}

void SnapIndicatorWindow::nearestUpdated(const QVariant& object)
{
    if (!object.canConvert<SnapPoint>() || object.metaType() != QMetaType::fromType<SnapPoint>())
        return;
    const SnapPoint nearest = object.value<SnapPoint>();
    // Places, not ids, are compared: every screen has the same ids.
    const bool isHere = nearest.x == m_point.x && nearest.y == m_point.y;
    if (isHere == m_nearest)
        return;
    m_nearest = isHere;
    update();
}

void SnapIndicatorWindow::showEvent(QShowEvent* event)
{
    WidgetBase::showEvent(event);
    // Only a native window takes the workspace state, and the window manager
    // drops it each time the window is hidden: ask at every show.
    showOnAllWorkspaces(*this);
}

void SnapIndicatorWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF mark = markRect();
    QPainterPath shape;
    shape.addRoundedRect(mark, 20, 20);
    painter.fillPath(shape, QColor(128, 128, 128, 90));
    if (m_nearest) {
        painter.setPen(QPen(QColor(0, 122, 255, 153), 3));
        painter.drawRoundedRect(mark.adjusted(1.5, 1.5, -1.5, -1.5), 18.5, 18.5);
    } else {
        painter.setPen(QPen(QColor(255, 255, 255, 38), 1));
        painter.drawRoundedRect(mark.adjusted(0.5, 0.5, -0.5, -0.5), 19.5, 19.5);
    }
}

} // namespace velm
