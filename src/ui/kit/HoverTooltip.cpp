/*
 * Translates a widget's enter, leave and hide events into requests to a tooltip controller. Each
 * instance carries its own m_id, so a hide request names the tooltip it is for. Content is handed
 * over as a factory rather than built here.
 */
#include "ui/kit/HoverTooltip.h"

#include "ui/kit/HoverTooltipCard.h"

#include <QEvent>
#include <QWidget>

namespace velm {

HoverTooltip::HoverTooltip(QWidget* view, HoverTooltipPlacement placement, const QString& owner,
                           HoverTooltipController::ContentFactory content, HoverTooltipController& controller)
    : QObject(view), m_view(view), m_placement(placement), m_owner(owner), m_content(std::move(content)),
      m_controller(controller)
{
    view->setAttribute(Qt::WA_Hover);
    view->installEventFilter(this);
}

HoverTooltip* HoverTooltip::attachCard(QWidget* view, const QString& title, const QString& subtitle,
                                       HoverTooltipPlacement placement, const QString& owner,
                                       std::optional<int> subtitleLines, std::optional<QString> note)
{
    // Captures by value, since the factory outlives this call and references to the arguments
    // would dangle. Each run makes a new card.
    return new HoverTooltip(view, placement, owner,
                            [=] { return new HoverTooltipCard(title, subtitle, subtitleLines, note); });
}

QRectF HoverTooltip::anchor() const
{
    // Global coordinates, worked out at each hover start, so a widget that moved or was resized is
    // placed correctly on the next enter.
    return QRectF(QPointF(m_view->mapToGlobal(QPointF(0, 0))), QSizeF(m_view->size()));
}

void HoverTooltip::setSuppressed(bool suppressed)
{
    if (suppressed == m_suppressed)
        return;
    // Lifting the suppression shows nothing by itself; under a resting pointer the tooltip waits
    // for the next enter event.
    m_suppressed = suppressed;
    if (suppressed)
        m_controller.scheduleHide(m_id);
}

void HoverTooltip::hoverChanged(bool hovering)
{
    // Runs before m_suppressed is read, so a callback that calls setSuppressed() already affects
    // this hover.
    if (onHoverChanged)
        onHoverChanged(hovering);
    if (hovering && !m_suppressed)
        m_controller.hoverBegan(m_id, m_placement, m_owner, m_content, anchor());
    else
        m_controller.scheduleHide(m_id);
}

bool HoverTooltip::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_view) {
        switch (event->type()) {
        case QEvent::Enter: hoverChanged(true); break;
        case QEvent::Leave: hoverChanged(false); break;
        // Does not go through hoverChanged(), so onHoverChanged is not called for a hide.
        case QEvent::Hide: m_controller.scheduleHide(m_id); break;
        default: break;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace velm
