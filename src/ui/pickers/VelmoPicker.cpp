/*
 * Shows the current choice on a button and builds a fresh floating panel at each opening from
 * copies of the rows and settings. Choices from a panel row, the press-drag trigger or choose all
 * end in setSelection, which repaints, emits and notifies accessibility. The picker owns the drag
 * state its panels refer to, so panels replaced or dismissed stay in m_leavingPanels and the
 * destructor deletes those still alive.
 */
#include "ui/pickers/VelmoPicker.h"

#include "ui/kit/ColorScheme.h"
#include "ui/kit/KitAccessibility.h"
#include "ui/kit/KitFocusRing.h"
#include "ui/panel/Panel.h"
#include "ui/panel/PanelGeometry.h"
#include "ui/pickers/PickerAccessible.h"
#include "ui/pickers/PickerButtonLook.h"
#include "ui/pickers/PickerPressDragTrigger.h"
#include "ui/pickers/VelmoPickerPanel.h"
#include "ui/text/PlainInputField.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPainter>

namespace velm {

VelmoPicker::VelmoPicker(QString id, QVariantList options, QVariant selection, QWidget* parent,
                         PanelEnvironment& environment)
    : WidgetBase(parent), m_environment(environment), m_id(std::move(id)), m_selection(std::move(selection)),
      m_trigger(new PickerPressDragTrigger(this, m_dragState))
{
    m_rows.options = std::move(options);
    m_labelText = [](const QVariant& option) { return option.toString(); };
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::TabFocus);
    registerPickerAccessibility();
    KitFocusRing::attach(this, 6);
    // The trigger works through these callbacks, which capture the picker unguarded, so it must
    // not call them once the picker is gone. It asks for the panel each time because every opening
    // replaces it.
    m_trigger->panel = [this] { return m_panel.data(); };
    m_trigger->open = [this] { openPanel(); };
    m_trigger->close = [this] { closePanel(); };
    m_trigger->select = [this](const QVariant& option) { setSelection(option); };
    m_trigger->onHover = [this](bool hovering) {
        m_hovering = hovering;
        update();
        if (m_onHover)
            m_onHover(hovering);
    };
}

VelmoPicker::~VelmoPicker()
{
    // A panel still fading out reads the drag state this picker owns.
    for (const QPointer<Panel>& leaving : std::as_const(m_leavingPanels))
        delete leaving.data();
    // A QPointer to a panel already deleted is null, and deleting null does nothing.
    delete m_panel.data();
}

void VelmoPicker::setSelection(const QVariant& selection)
{
    // The old value is not compared, so choosing the same option again still emits and notifies.
    m_selection = selection;
    update();
    emit selectionChanged(selection);
    KitAccessibility::notify(this, QAccessible::ValueChanged);
}

void VelmoPicker::setLabelText(std::function<QString(const QVariant&)> text)
{
    // An empty function restores the default, so m_labelText can be called without a test
    // elsewhere.
    m_labelText = text ? std::move(text) : [](const QVariant& option) { return option.toString(); };
    updateGeometry();
    update();
}

void VelmoPicker::setLabelStyleOn(bool on)
{
    m_labelStyleOn = on;
    update();
}

void VelmoPicker::setLabelWidth(std::optional<qreal> width)
{
    m_labelWidth = width;
    updateGeometry();
}

void VelmoPicker::setOnHover(std::function<void(bool)> onHover)
{
    m_onHover = std::move(onHover);
}

QRectF VelmoPicker::buttonFrame() const
{
    return QRectF(QPointF(mapToGlobal(QPointF())), QSizeF(size()));
}

// A panel that is fading out counts as closed, so a key pressed during the fade opens a new one.
bool VelmoPicker::isOpen() const
{
    return m_panel && m_panel->isVisible() && !m_panel->isClosing();
}

QSize VelmoPicker::sizeHint() const
{
    QSizeF size = PickerButtonLook::labelSize(m_labelText(m_selection));
    if (m_labelWidth)
        size.setWidth(*m_labelWidth);
    return size.toSize();
}

void VelmoPicker::choose(const QVariant& option)
{
    // setSelection makes neither test, so code can still set a disabled option directly.
    if (!isEnabled() || m_rows.disabled(option))
        return;
    setSelection(option);
}

void VelmoPicker::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    // These keys are consumed even while the panel is open, so they neither reopen it nor reach
    // the parent widget.
    if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Down) {
        if (!isOpen())
            openPanel();
        return;
    }
    QWidget::keyPressEvent(event);
}

void VelmoPicker::openPanel()
{
    if (m_panel) {
        m_leavingPanels.append(m_panel);
        m_panel->close();
    }
    m_leavingPanels.removeAll(nullptr);
    // Successive panels share this state; it is cleared before the new view publishes its own
    // rows.
    m_dragState.reset();
    ++m_panelGeneration;
    const QString identifier = m_id + QLatin1Char('-') + QString::number(m_panelGeneration);

    VelmoPickerPanel::Setup setup;
    setup.rows = m_rows;
    // The defaults go into the copy and not into m_rows, so a later setLabelText still reaches the
    // rows at the next opening.
    if (!setup.rows.row)
        setup.rows.row = textRowPainter(m_labelText);
    if (!setup.rows.accessibleText)
        setup.rows.accessibleText = m_labelText;
    setup.selection = m_selection;
    setup.searchable = m_searchable;
    setup.searchPlaceholder = m_searchPlaceholder;
    setup.ownerID = identifier;
    setup.panelWidth = m_panelWidth;
    setup.panelHeight = m_panelHeight;
    setup.shadowRadius = kShadowRadius;
    // The panel holds copies and reaches the picker only through these, weakly.
    QPointer<VelmoPicker> self(this);
    auto* view = new VelmoPickerPanel(
        std::move(setup), m_dragState,
        [self](const QVariant& option) {
            if (self)
                self->setSelection(option);
        },
        [self] {
            if (self)
                self->closePanel();
        });
    view->setPalette(palette());
    auto* panel = new Panel(std::nullopt, m_searchable, view, m_environment);
    connect(panel, &Panel::closed, panel, &QObject::deleteLater);
    m_panel = panel;
    m_panelView = view;

    // Must equal the margin that VelmoPickerPanel leaves around its plate, or button and plate no
    // longer line up.
    const qreal margin = 2 * kShadowRadius;
    const QRectF button = buttonFrame();
    // Distance from the button's right edge to that of the panel window. With a panel width of 200
    // and a button 120 wide, leading alignment gives 20 + 200 - 120 = 100; otherwise just the
    // margin of 20 remains.
    const qreal trailingOffset = m_panelAlignment.testFlag(Qt::AlignLeading) || m_panelAlignment.testFlag(Qt::AlignLeft)
                                     ? margin + m_panelWidth - button.width()
                                     : margin;
    panel->setObjectName(identifier);
    panel->setDismissesAnimated(true);
    panel->setSwallowsDismissalClicks(m_swallowsDismissalClicks);
    if (!panel->ownerWindow())
        return; // kept, never shown: the next press finds it hidden and opens a fresh one
    panel->setExcludeFrame(PanelGeometry::pickerExcludeFrame(button));
    panel->showAt(PanelGeometry::pickerPanelTopLeft(button, QSizeF(panel->size()), trailingOffset, margin, kPanelGap));
    // A panel without a search field is not activated here; its view picks up keys through an
    // application-wide event filter.
    if (m_searchable) {
        panel->activateWindow();
        if (PlainInputField* field = view->searchField())
            field->setFocused(true);
    }
    update();
}

void VelmoPicker::closePanel()
{
    // The panel outlives this call while it animates, so the list keeps hold of it for the
    // destructor. Clearing m_panel at once makes the button paint as closed from now on.
    if (m_panel) {
        m_leavingPanels.append(m_panel);
        m_panel->dismissAnimated(Qt::TopEdge, Panel::kExitDuration);
    }
    m_panel = nullptr;
    m_panelView = nullptr;
    update();
}

void VelmoPicker::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::PaletteChange)
        update();
    QWidget::changeEvent(event);
}

void VelmoPicker::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const PickerButtonLook look{m_labelStyleOn, m_hovering, isOpen(), isEnabled()};
    look.paint(painter, QRectF(rect()), m_labelText(m_selection), colorSchemeOf(palette()));
}

} // namespace velm
