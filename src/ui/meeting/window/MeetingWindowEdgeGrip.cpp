/*
 * Gives a frameless window a resize cursor and a press area along one edge or corner. The
 * constructor picks the cursor from the edges, and a left press hands those same edges to the
 * window system, which then runs the resize itself.
 */
#include "ui/meeting/window/MeetingWindowEdgeGrip.h"

#include "ui/kit/KitAccessibility.h"

#include <QMouseEvent>
#include <QWindow>

namespace velm {

namespace {

Qt::CursorShape cursorFor(Qt::Edges edges)
{
    const bool horizontal = edges & (Qt::LeftEdge | Qt::RightEdge);
    const bool vertical = edges & (Qt::TopEdge | Qt::BottomEdge);
    // A corner sets both flags: top and left give the falling diagonal, top and right the rising
    // one.
    if (horizontal && vertical) {
        const bool falling = edges == (Qt::TopEdge | Qt::LeftEdge) || edges == (Qt::BottomEdge | Qt::RightEdge);
        return falling ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor;
    }
    return horizontal ? Qt::SizeHorCursor : Qt::SizeVerCursor;
}

} // namespace

MeetingWindowEdgeGrip::MeetingWindowEdgeGrip(Qt::Edges edges, QWidget* window) : WidgetBase(window), m_edges(edges)
{
    setCursor(cursorFor(edges));
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    // The frame's edge, as a window manager's border is: not a control a
    // screen reader lists.
    KitAccessibility::setDecorative(this);
}

void MeetingWindowEdgeGrip::mousePressEvent(QMouseEvent* event)
{
    QWindow* handle = window()->windowHandle();
    // Without a native window, or where the platform refuses the resize, the press gets QWidget's
    // default handling.
    if (event->button() == Qt::LeftButton && handle && handle->startSystemResize(m_edges)) {
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

} // namespace velm
