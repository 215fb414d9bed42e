#include "ui/meetingtoasts/MeetingToastWindow.h"

#include "ui/kit/ContinuousRoundedRect.h"
#include "ui/kit/ShowOnAllWorkspaces.h"
#include "ui/meetingtoasts/MeetingToastCloseButton.h"
#include "ui/meetingtoasts/MeetingToastModel.h"
#include "ui/meetingtoasts/MeetingToastPresenterView.h"
#include "ui/meetingtoasts/MeetingToastSurface.h"
#include "ui/meetingtoasts/MeetingToastView.h"

#include <QRegion>
#include <QVBoxLayout>

#include <cmath>

namespace velm {

MeetingToastWindow::MeetingToastWindow(MeetingToastModel& model, MeetingToastEnvironment environment, bool composited)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
      m_model(model), m_composited(composited)
{
    m_presenter = new MeetingToastPresenterView(model, true, std::move(environment), this);
    setObjectName(QStringLiteral("MeetingToastWindow"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground, composited);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_presenter);
    m_presenter->setOpaqueSurface(!composited);
    if (!composited)
        connect(&model, &MeetingToastModel::hoveringChanged, this, &MeetingToastWindow::updateMask);
}

QPoint MeetingToastWindow::placement(const QRect& available, const QSize& size)
{
    return {available.x() + available.width() - size.width() + 44, available.y() - 44};
}

QSize MeetingToastWindow::fittingSize(qreal width, qreal height)
{
    if (!std::isfinite(width) || !std::isfinite(height) || width <= 0 || height <= 0)
        return {420, 168};
    return {int(std::ceil(width)), int(std::ceil(height))};
}

void MeetingToastWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    updateMask();
    showOnAllWorkspaces(*this);
}

void MeetingToastWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateMask();
}

void MeetingToastWindow::updateMask()
{
    if (m_composited || !m_presenter)
        return;
    // Nothing composes windows: only the card (and the close button while it
    // shows) may cover what lies behind.
    m_presenter->resize(size());
    const QRect card = m_presenter->cardFrame();
    QRegion region(continuousRoundedRect(card, MeetingToastSurface::kCornerRadius).toFillPolygon().toPolygon());
    if (m_model.isHovering()) {
        // The drawn circle, 4 points up and left of the card's corner.
        const int drawn = MeetingToastCloseButton::kDrawnDiameter;
        region += QRegion(QRect(card.topLeft() - QPoint(4, 4), QSize(drawn, drawn)), QRegion::Ellipse);
    }
    setMask(region);
}

} // namespace velm
