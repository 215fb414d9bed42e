/*
 * Hosts the toast in a frameless window that stays on top and does not accept focus, and keeps the
 * window's geometry, shape and name in step with the card. place() puts the window at the top
 * right of an available area, clipped to it, and shifts the presenter inside so the card keeps its
 * position. Until place() is first called, the presenter simply fills the window.
 */
#include "ui/meetingtoasts/MeetingToastWindow.h"

#include "ui/kit/ContinuousRoundedRect.h"
#include "ui/kit/GlassWindowShape.h"
#include "ui/kit/ShowOnAllWorkspaces.h"
#include "ui/meetingtoasts/MeetingToastCloseButton.h"
#include "ui/meetingtoasts/MeetingToastModel.h"
#include "ui/meetingtoasts/MeetingToastPresenterView.h"
#include "ui/meetingtoasts/MeetingToastSurface.h"
#include "ui/meetingtoasts/MeetingToastView.h"

#include <QResizeEvent>

#include <cmath>

namespace velm {

MeetingToastWindow::MeetingToastWindow(MeetingToastModel& model, MeetingToastEnvironment environment,
                                       CompositorStatus* compositing)
    : WidgetBase(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
      m_model(model)
{
    // Created before m_shape, whose callback visibleShape() reads the presenter.
    m_presenter = new MeetingToastPresenterView(model, true, std::move(environment), this);
    setObjectName(QStringLiteral("MeetingToastWindow"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Without a compositing manager the clear margin around the card would
    // show black: the card is then drawn opaque and the window cut to it.
    m_shape = new GlassWindowShape(*this, {[this] { return visibleShape(); }, {}, 0}, compositing);
    // Takes over the current value by hand, as the signal reports only later changes.
    m_presenter->setOpaqueSurface(m_shape->isOpaque());
    connect(m_shape, &GlassWindowShape::opaqueChanged, m_presenter, &MeetingToastPresenterView::setOpaqueSurface);
    // Named and described as its card, for screen readers' window lists.
    const auto nameWindow = [this] {
        setWindowTitle(m_presenter->card().accessibleHeading());
        setAccessibleDescription(m_presenter->card().accessibleDescription());
    };
    // The card emits this on every text refresh, so the window's name follows the countdown too.
    connect(&m_presenter->card(), &MeetingToastView::sizeHintChanged, this, nameWindow);
    nameWindow();
    // The close button shows, over the card's corner, only while hovered.
    connect(&model, &MeetingToastModel::hoveringChanged, m_shape, &GlassWindowShape::reshape);
}

bool MeetingToastWindow::drawsOpaque() const
{
    return m_shape->isOpaque();
}

QPainterPath MeetingToastWindow::visibleShape() const
{
    // Before the first placement the window may have a new size that the presenter has not been
    // given yet, and the card's frame would be out of date.
    if (!m_placement)
        m_presenter->setGeometry(rect());
    const QRect card = m_presenter->cardFrame().translated(m_presenter->pos());
    QPainterPath shape = continuousRoundedRect(card, MeetingToastSurface::kCornerRadius);
    if (m_model.isHovering()) {
        // The drawn circle, 4 points up and left of the card's corner.
        const int drawn = MeetingToastCloseButton::kDrawnDiameter;
        QPainterPath circle;
        circle.addEllipse(QRectF(QPointF(card.topLeft() - QPoint(4, 4)), QSizeF(drawn, drawn)));
        shape = shape.united(circle);
    }
    return shape;
}

MeetingToastWindow::Placement MeetingToastWindow::placement(const QRect& available, const QSize& contentSize)
{
    // The content reaches 44 beyond the right and top edges before clipping. For an area at (0,
    // 25) of 1440 by 875 and content of 420 by 168, the origin is (1064, -19), the frame is 376 by
    // 124 at (1064, 25), and the content sits at (0, -44) in it.
    const QPoint origin(available.x() + available.width() - contentSize.width() + 44, available.y() - 44);
    const QRect frame = QRect(origin, contentSize) & available;
    return {frame, origin - frame.topLeft()};
}

void MeetingToastWindow::place(const QRect& available, const QSize& contentSize)
{
    // Stored before setGeometry(), because the resize event that follows would otherwise stretch
    // the presenter over the clipped frame.
    m_placement = placement(available, contentSize);
    m_presenter->setGeometry(QRect(m_placement->contentOrigin, contentSize));
    setGeometry(m_placement->frame);
    m_shape->reshape();
}

void MeetingToastWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (!m_placement)
        m_presenter->setGeometry(rect());
}

QSize MeetingToastWindow::fittingSize(qreal width, qreal height)
{
    // Sizes that are not finite or not positive get a fixed fallback; others are rounded up, so
    // 299.2 becomes 300 and nothing is cut off.
    if (!std::isfinite(width) || !std::isfinite(height) || width <= 0 || height <= 0)
        return {420, 168};
    return {int(std::ceil(width)), int(std::ceil(height))};
}

void MeetingToastWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Repeated on each show, after the base handler has run.
    showOnAllWorkspaces(*this);
}

} // namespace velm
