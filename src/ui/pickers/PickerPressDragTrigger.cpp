/*
 * Filters the button's mouse events and drives the picker through callbacks supplied by its owner.
 * A press records its starting point and may open the panel, moves update the shared highlight and
 * the longest distance travelled, and the release either selects a row, closes the panel or leaves
 * it open. The panel is fetched through its callback each time, so it may come and go between
 * events. Two separate freeze holds cover hovering and pressing.
 */
#include "ui/pickers/PickerPressDragTrigger.h"

#include "ui/panel/Panel.h"
#include "ui/pickers/PickerDragState.h"

#include <QLineF>
#include <QMouseEvent>
#include <QWidget>

namespace velm {

PickerPressDragTrigger::PickerPressDragTrigger(QWidget* button, PickerDragState& dragState)
    : QObject(button), m_button(button), m_dragState(dragState)
{
    button->setAttribute(Qt::WA_Hover);
    button->installEventFilter(this);
}

std::optional<QPointF> PickerPressDragTrigger::panelLocalPoint(QPointF global) const
{
    Panel* current = panel ? panel() : nullptr;
    if (!current || !current->isVisible() || !current->visibleFrame().contains(global))
        return std::nullopt;
    // Row frames use the panel's own coordinates: with the panel at (200, 300), the global point
    // (230, 340) becomes (30, 40).
    return global - QPointF(current->geometry().topLeft());
}

void PickerPressDragTrigger::handlePress()
{
    if (!enabled)
        return;
    if (onPressChange)
        onPressChange(true);
    Panel* current = panel ? panel() : nullptr;
    if (current && current->isVisible()) {
        // Remembered until the release, where it makes a click on the button of an open panel
        // close it.
        m_pressOpenedPanel = false;
        return;
    }
    if (open)
        open();
    m_pressOpenedPanel = true;
}

void PickerPressDragTrigger::handleDrag(QPointF global)
{
    if (enabled)
        m_dragState.updateHighlight(panelLocalPoint(global));
}

void PickerPressDragTrigger::handleRelease(QPointF global, qreal maxTravel, bool insideButton)
{
    if (!enabled)
        return;
    if (onPressChange)
        onPressChange(false);
    if (const auto point = panelLocalPoint(global)) {
        // The option is a copy, so it stays valid if select or close replaces the row frames.
        if (const auto option = m_dragState.optionAt(*point)) {
            if (select)
                select(*option);
            if (close)
                close();
            m_dragState.updateHighlight(std::nullopt);
            return;
        }
    }
    // All three conditions are needed to keep the panel open. A press that opened it and travelled
    // 2 points stays a click; with 5 points of travel, or released off both the button and the
    // rows, it closes.
    const bool click = insideButton && maxTravel < kClickTravelTolerance && m_pressOpenedPanel;
    if (!click && close)
        close();
    m_dragState.updateHighlight(std::nullopt);
}

void PickerPressDragTrigger::endHover()
{
    // Leave and Hide may both arrive, so the flag ensures onHover(false) is reported once per
    // hover.
    if (m_hovering) {
        m_hovering = false;
        if (onHover)
            onHover(false);
    }
    m_hoverFreeze.release();
}

bool PickerPressDragTrigger::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_button)
        return false;
    switch (event->type()) {
    case QEvent::Enter:
        if (!m_hovering) {
            m_hovering = true;
            if (onHover)
                onHover(true);
        }
        m_hoverFreeze.take(m_button->window());
        return false;
    case QEvent::Leave: endHover(); return false;
    case QEvent::Hide:
    case QEvent::ParentAboutToChange:
        // The view leaves its window: both holds thaw the window they froze.
        endHover();
        m_pressFreeze.release();
        // Forgetting the press makes later moves and the release pass through unhandled.
        m_downPoint.reset();
        return false;
    case QEvent::MouseButtonPress:
    // Qt sends a double-click event in place of the second press, so without this case a quick
    // second click would not be handled as a press.
    case QEvent::MouseButtonDblClick: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        m_downPoint = mouse->globalPosition();
        m_maxTravel = 0;
        m_pressFreeze.take(m_button->window());
        handlePress();
        return true;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Moves without a recorded left press are plain hovering and stay with the button.
        if (!m_downPoint)
            return false;
        // Keeps the farthest distance, not the final one, so dragging 30 points away and back is
        // no click.
        m_maxTravel = std::max(m_maxTravel, QLineF(*m_downPoint, mouse->globalPosition()).length());
        handleDrag(mouse->globalPosition());
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton || !m_downPoint)
            return false;
        const bool inside = m_button->rect().contains(mouse->position().toPoint());
        m_pressFreeze.release();
        const qreal travel = m_maxTravel;
        // Cleared before handleRelease(), so callbacks run from there already see isPressed() as
        // false.
        m_downPoint.reset();
        handleRelease(mouse->globalPosition(), travel, inside);
        return true;
    }
    default: return false;
    }
}

} // namespace velm
