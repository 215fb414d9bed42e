/*
 * Shows the input-device menu in a new panel beside a label and keeps presses, drags and keys
 * working on it. The trigger drives open, close and select through callbacks, while the drag state
 * reports the highlighted row, which is passed on to the menu view. Panel and menu are held by
 * QPointer because the panel deletes itself after closing. The drag state works from the row
 * frames last given to it, so they are registered after each showing and each refresh.
 */
#include "ui/modelpickers/VelmoAudioDevicePicker.h"

#include "ui/kit/KitAccessibility.h"
#include "ui/kit/KitFocusRing.h"
#include "ui/modelpickers/ComboPickerAccessible.h"
#include "ui/modelpickers/InputDeviceMenuFrames.h"
#include "ui/panel/Panel.h"
#include "ui/panel/PanelEnvironment.h"
#include "ui/panel/PanelGeometry.h"
#include "ui/pickers/PickerPressDragTrigger.h"
#include "ui/recording/InputDeviceMenuModel.h"
#include "ui/recording/InputDeviceMenuView.h"

#include <QKeyEvent>
#include <QVBoxLayout>

namespace velm {

VelmoAudioDevicePicker::VelmoAudioDevicePicker(Dependencies dependencies, QString id, Qt::Alignment alignment,
                                               QWidget* label, QWidget* parent)
    : WidgetBase(parent), m_deps(dependencies), m_id(std::move(id)), m_alignment(alignment), m_label(label)
{
    registerModelPickerAccessibility();
    // A Tab stop with the kit's ring; a click leaves the focus where it was.
    setFocusPolicy(Qt::TabFocus);
    KitFocusRing::attach(this, 6);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_label);
    // The whole label is the press area.
    m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_trigger = new PickerPressDragTrigger(this, m_drag);
    m_trigger->setParent(this);
    m_trigger->panel = [this] { return m_panel.data(); };
    m_trigger->open = [this] { open(); };
    m_trigger->close = [this] { close(); };
    m_trigger->select = [this](const QVariant& option) { select(option); };
    // An invalid option becomes nullopt, meaning no highlighted row; with no menu open the report
    // is dropped.
    connect(&m_drag, &PickerDragState::highlightedOptionChanged, this, [this](const QVariant& option) {
        if (m_menuView)
            m_menuView->setDragHighlighted(option.isValid() ? std::optional<QString>(option.toString()) : std::nullopt);
    });
}

void VelmoAudioDevicePicker::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    // Only the bare keys count: Shift+Space goes to the base class. While the panel is visible a
    // matching key is still consumed but opens nothing.
    if (event->modifiers() == Qt::NoModifier &&
        (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Down)) {
        if (!m_panel || !m_panel->isVisible())
            open();
        return;
    }
    QWidget::keyPressEvent(event);
}

VelmoAudioDevicePicker::~VelmoAudioDevicePicker()
{
    if (m_panel) {
        // Deleted at once instead of through deleteLater, so the menu does not outlive the picker.
        // Disconnecting first keeps the deletion from signalling a half-destroyed object.
        m_panel->disconnect(this);
        delete m_panel.data();
    }
}

void VelmoAudioDevicePicker::refresh()
{
    if (m_menuView) {
        m_menuView->refresh();
        registerRowFrames();
    }
    KitAccessibility::notify(this, QAccessible::ValueChanged);
}

void VelmoAudioDevicePicker::open()
{
    // Drops the previous panel and both pointers, so at most one panel is tracked; the reset below
    // then clears what the last drag left.
    close();
    m_drag.reset();
    auto* menu = new InputDeviceMenuView(m_deps.menu, [self = QPointer<VelmoAudioDevicePicker>(this)] {
        if (self)
            self->close();
    });
    menu->setPalette(palette());
    m_menuView = menu;
    PanelEnvironment& environment = m_deps.panelEnvironment ? *m_deps.panelEnvironment : PanelEnvironment::shared();
    auto* panel = new Panel(std::nullopt, false, menu, environment);
    panel->setObjectName(m_id);
    m_panel = panel;
    // deleteLater waits for the event loop, so a close requested from the menu's own callback can
    // return before the menu is destroyed.
    connect(panel, &Panel::closed, panel, &QObject::deleteLater);
    if (!panel->ownerWindow())
        return; // identified but not shown; the next opening closes it
    const QRectF label(QPointF(mapToGlobal(QPoint(0, 0))), QSizeF(size()));
    const qreal margin = 2 * kShadowRadius;
    const bool leading = m_alignment.testFlag(Qt::AlignLeading) || m_alignment.testFlag(Qt::AlignLeft);
    // The menu's width is the panel's without its shadow margin on both sides.
    const qreal menuWidth = panel->width() - 2 * margin;
    // With a panel 300 wide, margin is 20 and the menu 260. For a label 100 wide, leading gives 20
    // + 260 - 100 = 180: a menu starting at the label's left edge ends 160 past its right edge,
    // and the shadow margin adds 20. Trailing needs only the margin, 20.
    const qreal trailingOffset = leading ? margin + menuWidth - label.width() : margin;
    panel->setExcludeFrame(PanelGeometry::pickerExcludeFrame(label));
    panel->showAt(PanelGeometry::pickerPanelTopLeft(label, QSizeF(panel->size()), trailingOffset, margin, kGap));
    registerRowFrames();
}

void VelmoAudioDevicePicker::close()
{
    if (m_panel)
        m_panel->close();
    m_panel = nullptr;
    m_menuView = nullptr;
}

void VelmoAudioDevicePicker::select(const QVariant& option)
{
    // The menu's rule: the system default when the device has just left,
    // and nothing when the default is already followed.
    m_deps.menu.choose(option.toString());
}

void VelmoAudioDevicePicker::registerRowFrames()
{
    if (m_panel && m_menuView)
        m_drag.setRowFrames(inputDeviceMenuRowFrames(*m_menuView, *m_panel));
}

void VelmoAudioDevicePicker::hideEvent(QHideEvent* event)
{
    // The onboarding step left the screen: its menu goes with it.
    close();
    QWidget::hideEvent(event);
}

Panel* VelmoAudioDevicePicker::panel() const
{
    return m_panel.data();
}

InputDeviceMenuView* VelmoAudioDevicePicker::menuView() const
{
    return m_menuView.data();
}

} // namespace velm
