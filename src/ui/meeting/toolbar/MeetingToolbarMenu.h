#pragma once

#include "ui/pickers/PickerDragState.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRectF>

#include <functional>
#include <optional>

class QWidget;

namespace velm {

class MeetingMenuContent;
class Panel;
class PanelEnvironment;
class PickerPressDragTrigger;

/// One of the toolbar's menus: its button's press-and-drag trigger, the
/// floating panel made afresh at every opening, its placement under the
/// button and its closing. A click opens the menu and leaves it open, a
/// second click closes it; pressing, dragging onto a row and releasing
/// chooses that row; the keyboard (Space or Return on the button) opens it
/// with the first row focused. Choosing a row runs `choose` and closes the
/// menu, with the exit animation towards the button. A panel that closes by
/// itself (a click outside, Escape) clears the menu's state; other windows
/// closing leave it alone. Main thread only.
class MeetingToolbarMenu : public QObject {
    Q_OBJECT
public:
    enum class Placement {
        /// The visible content's left edge on the button's.
        leadingEdge,
        /// Centred under the button, kept 8 points inside the screen.
        centredInScreen,
    };

    /// `visualMargin` is the transparent room around the button's drawn
    /// shape (a hit area grown beyond it); placement uses the drawn shape.
    MeetingToolbarMenu(QWidget* button, Placement placement, PanelEnvironment& environment, qreal visualMargin = 0,
                       QObject* parent = nullptr);
    ~MeetingToolbarMenu() override;

    /// Builds the content of one opening on the menu's drag state.
    std::function<MeetingMenuContent*(PickerDragState&)> makeContent;
    /// When it answers false the menu does not open (the summary is busy).
    std::function<bool()> canOpen;
    /// Runs before the content is built (the agents are detected afresh).
    std::function<void()> aboutToOpen;
    /// Carries out a chosen row's option.
    std::function<void(const QVariant&)> choose;
    /// The screen's available area for the centred placement; none leaves
    /// the menu unclamped. Default: the button's screen.
    std::function<std::optional<QRectF>()> screenArea;

    bool isOpen() const { return m_open; }
    Panel* panel() const;
    MeetingMenuContent* content() const { return m_content.data(); }
    PickerDragState& dragState() { return m_dragState; }
    PickerPressDragTrigger& trigger() const { return *m_trigger; }
    /// The button's drawn shape in global coordinates.
    QRectF buttonFrame() const;
    /// Where a panel of `size` and `inset` opens for `button` (global).
    QPointF topLeftFor(QRectF button, QSizeF size, qreal inset) const;

    void open(bool fromKeyboard = false);
    void close();
    /// The button's own action (keyboard, assistive technologies).
    void toggle();
    void setEnabled(bool enabled);

signals:
    void openChanged(bool open);
    void hoveredChanged(bool hovered);
    void pressedChanged(bool pressed);

private:
    void setOpen(bool open);
    void panelClosed(Panel* panel);
    void forget(Panel* panel);

    QPointer<QWidget> m_button;
    Placement m_placement;
    PanelEnvironment& m_environment;
    qreal m_visualMargin;
    PickerDragState m_dragState;
    PickerPressDragTrigger* m_trigger;
    QPointer<Panel> m_panel;
    QPointer<MeetingMenuContent> m_content;
    QList<QPointer<Panel>> m_leaving;
    bool m_open = false;
};

} // namespace velm
