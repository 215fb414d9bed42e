#pragma once

#include "ui/kit/WindowMovabilityFreezer.h"

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QVariant>

#include <functional>
#include <optional>

class QWidget;

namespace velm {

class Panel;
class PickerDragState;

/// Turns press, drag and release on a picker's button into open, highlight,
/// select and close, like a native pop-up menu: the press opens the panel;
/// dragging over its rows highlights them; releasing over a row selects it
/// and closes the panel; a click (less than 4 points of travel, released on
/// the button) that opened the panel leaves it open, and a click on the
/// button of an open panel closes it. The button keeps receiving the moves
/// and the release through Qt's implicit mouse grab while the pointer is
/// over the panel. While the pointer is over the button, and while a press
/// lasts, the button's window cannot be dragged: each of the two holds
/// remembers the window it froze and thaws exactly that one.
class PickerPressDragTrigger : public QObject {
    Q_OBJECT
public:
    static constexpr qreal kClickTravelTolerance = 4;

    PickerPressDragTrigger(QWidget* button, PickerDragState& dragState);

    std::function<Panel*()> panel;
    std::function<void()> open;
    std::function<void()> close;
    std::function<void(const QVariant&)> select;
    /// When false, press, drag and release are ignored (the window still freezes).
    bool enabled = true;
    std::function<void(bool)> onHover;
    std::function<void(bool)> onPressChange;

    /// The point in the panel window's coordinates when `global` lies on the
    /// visible content of a visible panel.
    std::optional<QPointF> panelLocalPoint(QPointF global) const;

    void handlePress();
    void handleDrag(QPointF global);
    void handleRelease(QPointF global, qreal maxTravel, bool insideButton);

    bool isHovering() const { return m_hovering; }
    bool isPressed() const { return m_downPoint.has_value(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void endHover();

    QPointer<QWidget> m_button;
    PickerDragState& m_dragState;
    bool m_pressOpenedPanel = false;
    bool m_hovering = false;
    std::optional<QPointF> m_downPoint;
    qreal m_maxTravel = 0;
    WindowFreezeHold m_hoverFreeze;
    WindowFreezeHold m_pressFreeze;
};

} // namespace velm
