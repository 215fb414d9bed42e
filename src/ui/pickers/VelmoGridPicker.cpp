/*
 * Shows a button that opens a grid of cells in a separate panel and keeps the chosen option. Each
 * opening builds a new grid view with copies of the options, selection and painters; a choice
 * comes back through a callback that stores the selection and closes the panel. Keyboard input
 * stays with the button, which moves the lit cell in the view and scrolls to it. The guarded panel
 * pointer is the link between the two, and it is cleared on every close so that the open state
 * follows the panel. The view works out cell rectangles from index and scroll offset, and uses
 * them for both painting and hit testing.
 */
#include "ui/pickers/VelmoGridPicker.h"

#include "ui/kit/KitAccessibility.h"
#include "ui/kit/KitColors.h"
#include "ui/kit/KitFocusRing.h"
#include "ui/kit/PanelStyle.h"
#include "ui/kit/PillStyle.h"
#include "ui/panel/Panel.h"
#include "ui/panel/PanelGeometry.h"
#include "ui/pickers/GridPickerPanelViewAccessible.h"
#include "ui/pickers/PickerButtonLook.h"
#include "ui/pickers/VelmoGridPickerAccessible.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace velm {

namespace {
constexpr qreal kGridInnerPadding = 2;
constexpr qreal kGridCornerRadius = 8;
} // namespace

// A row of n cells has only n - 1 gaps, so one spacing is added to the inner width before dividing
// by cell plus spacing. With a width of 200, cells of 28 and gaps of 8 this is (196 + 8) / 36 =
// 5.67, cut to 5 columns.
int VelmoGridPicker::columnCount(qreal panelWidth, qreal cellSize, qreal itemSpacing)
{
    const qreal quotient =
        (std::max<qreal>(panelWidth - 2 * kGridInnerPadding, 0) + itemSpacing) / (cellSize + itemSpacing);
    // A cell and spacing that are not positive would give no finite count.
    if (!std::isfinite(quotient) || quotient < 1)
        return 1;
    // The cap comes before the conversion, since a huge quotient would not fit in an int.
    return int(std::min<qreal>(quotient, 10000));
}

VelmoGridPicker::VelmoGridPicker(QString id, QVariantList options, QVariant selection, Layout layout, CellPainter cell,
                                 QWidget* parent, PanelEnvironment& environment)
    : WidgetBase(parent), m_environment(environment), m_id(std::move(id)), m_options(std::move(options)),
      m_selection(std::move(selection)), m_layout(layout), m_cell(std::move(cell))
{
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // A Tab stop: the keys open the grid and choose in it.
    setFocusPolicy(Qt::StrongFocus);
    KitFocusRing::attach(this, 6);
    KitAccessibility::registerInterface("velm::VelmoGridPicker", [](QObject* object) -> QAccessibleInterface* {
        return new VelmoGridPickerAccessible(static_cast<QWidget*>(object));
    });
}

VelmoGridPicker::~VelmoGridPicker()
{
    delete m_panel.data();
}

// Emits even when the value is unchanged, so choosing the current option again still notifies
// listeners.
void VelmoGridPicker::setSelection(const QVariant& selection)
{
    m_selection = selection;
    update();
    emit selectionChanged(selection);
}

void VelmoGridPicker::setLabelPainter(LabelPainter label)
{
    m_label = std::move(label);
    update();
}

void VelmoGridPicker::setOptionNamer(OptionNamer namer)
{
    m_namer = std::move(namer);
}

void VelmoGridPicker::setLabelStyleOn(bool on)
{
    m_labelStyleOn = on;
    update();
}

void VelmoGridPicker::setLabelWidth(std::optional<qreal> width)
{
    m_labelWidth = width;
    updateGeometry();
}

void VelmoGridPicker::setLabelSize(QSize size)
{
    m_labelSize = size;
    updateGeometry();
}

QSize VelmoGridPicker::sizeHint() const
{
    // A label of 28 by 28 gives 40 by 40 with the style on. An explicit width replaces the whole
    // width, padding included.
    QSize size = m_labelSize + (m_labelStyleOn ? QSize(12, 12) : QSize());
    if (m_labelWidth)
        size.setWidth(int(std::ceil(*m_labelWidth)));
    return size;
}

void VelmoGridPicker::setDisabled(bool disabled)
{
    if (disabled == m_disabled)
        return;
    m_disabled = disabled;
    setFocusPolicy(disabled ? Qt::NoFocus : Qt::StrongFocus);
    if (disabled)
        closePanel();
    update();
}

void VelmoGridPicker::setPanelActive(bool active)
{
    if (active == m_panelActive)
        return;
    m_panelActive = active;
    emit panelActiveChanged(active);
}

void VelmoGridPicker::closePanel()
{
    if (Panel* panel = m_panel.data()) {
        // Cleared before closing, so that a closed signal arriving during the call no longer
        // matches the handler set up in togglePanel and the state is changed just once, below.
        m_panel = nullptr;
        panel->close();
    }
    setPanelActive(false);
    update();
}

void VelmoGridPicker::togglePanel()
{
    if (m_disabled)
        return;
    if (m_panel && m_panel->isVisible()) {
        closePanel();
        return;
    }
    // A panel may still be held without being visible; it is dropped here before a new one takes
    // its place.
    closePanel();
    QPointer<VelmoGridPicker> self(this);
    // The view keeps this callback, so it captures a guarded pointer and does nothing once the
    // picker is gone.
    auto* view = new GridPickerPanelView(m_options, m_selection, m_layout, m_cell, [self](const QVariant& option) {
        if (!self)
            return;
        self->setSelection(option);
        self->closePanel();
    });
    // The view is created without a parent and would not inherit these from the picker. They are
    // taken at opening time: a namer set later reaches only the next grid.
    view->setPalette(palette());
    view->setOptionNamer(m_namer);
    view->setAccessibleName(accessibleName());
    auto* panel = new Panel(std::nullopt, false, view, m_environment);
    // Whatever closes the panel (a cell, the button, a dismissal), the picker follows.
    connect(panel, &Panel::closed, this, [self, panel] {
        // The comparison keeps a late signal from an earlier panel from clearing a newer one. The
        // captured raw pointer is only compared, not followed.
        if (self && self->m_panel == panel) {
            self->m_panel = nullptr;
            self->setPanelActive(false);
            self->update();
        }
    });
    // The panel is its own context here, so it is deleted after closing even if the picker no
    // longer exists. Deferring the deletion lets the mouse or key handler that led to the close
    // finish first.
    connect(panel, &Panel::closed, panel, &QObject::deleteLater);
    m_panel = panel;
    if (panel->ownerWindow()) {
        // The placement works in global coordinates. The shadow margin passed along must stay the
        // same 2 * shadowRadius that plateRect removes, or the visible plate would not line up
        // with the button.
        const QRectF button{QPointF(mapToGlobal(QPointF())), QSizeF(size())};
        panel->showAt(PanelGeometry::pickerPanelTopLeft(button, QSizeF(panel->size()), m_layout.panelWidth,
                                                        2 * m_layout.shadowRadius, m_layout.panelVerticalGap));
        panel->setExcludeFrame(PanelGeometry::pickerExcludeFrame(button));
    }
    panel->setObjectName(m_id);
    setPanelActive(true);
    update();
}

void VelmoGridPicker::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = colorSchemeOf(palette());
    const bool open = m_panel && m_panel->isVisible();
    QRectF frame = QRectF(rect());
    if (m_disabled)
        painter.setOpacity(0.45);
    if (m_labelStyleOn) {
        PillStyle{8, 0.5}.paint(painter, frame, scheme);
        frame = frame.marginsRemoved(QMarginsF(PillStyle::padding()));
    } else if (!m_disabled && (m_hovering || open)) {
        PickerButtonLook{false, true, open, true}.paint(painter, frame, QString(), scheme);
    }
    if (m_label) {
        // The label keeps its own size and is centred, so a wider button adds space around it and
        // does not stretch it.
        const QRectF label(frame.center() - QPointF(m_labelSize.width() / 2.0, m_labelSize.height() / 2.0),
                           QSizeF(m_labelSize));
        m_label(painter, label, m_selection, primaryLabelColor(scheme));
    }
}

void VelmoGridPicker::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        togglePanel();
    QWidget::mouseReleaseEvent(event);
}

void VelmoGridPicker::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    // The keypad modifier is let through because keypad Enter and arrows carry it; with any other
    // modifier the key is left to the base class.
    if (event->modifiers() & ~Qt::KeypadModifier || m_disabled) {
        QWidget::keyPressEvent(event);
        return;
    }
    auto* view = m_panel ? qobject_cast<GridPickerPanelView*>(m_panel->content()) : nullptr;
    const bool open = view && m_panel->isVisible();
    // Down opens a closed panel but moves the lit cell in an open one. Space or Return with no lit
    // cell goes to togglePanel, which closes an open panel.
    if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter || (key == Qt::Key_Down && !open)) {
        // The panel never takes the focus: the lit cell is chosen from here.
        if (open && view->hoveredOption().isValid() && key != Qt::Key_Down) {
            setSelection(view->hoveredOption());
            closePanel();
        } else {
            togglePanel();
        }
        return;
    }
    // With the panel closed, Escape and the other arrows are passed on, so that a surrounding
    // widget can use them.
    if (!open) {
        QWidget::keyPressEvent(event);
        return;
    }
    if (key == Qt::Key_Escape) {
        closePanel();
        return;
    }
    int step = 0;
    switch (key) {
    case Qt::Key_Left: step = -1; break;
    case Qt::Key_Right: step = 1; break;
    case Qt::Key_Up: step = -view->columns(); break;
    case Qt::Key_Down: step = view->columns(); break;
    default: QWidget::keyPressEvent(event); return;
    }
    // The first arrow press starts from the selection, later ones from the lit cell. A selection
    // that is not among the options has index -1, so Right then lights the first cell.
    const QVariant from = view->hoveredOption().isValid() ? view->hoveredOption() : m_selection;
    // Moves stop at the ends and do not wrap: with 12 options in 5 columns, Down from index 9
    // gives 14, which becomes 11.
    const int index = std::clamp(int(m_options.indexOf(from)) + step, 0, int(m_options.size()) - 1);
    if (index < 0)
        return;
    view->setHoveredOption(m_options[index]);
    view->scrollToCentre(index);
}

void VelmoGridPicker::enterEvent(QEnterEvent* event)
{
    m_hovering = true;
    update();
    QWidget::enterEvent(event);
}

void VelmoGridPicker::leaveEvent(QEvent* event)
{
    m_hovering = false;
    update();
    QWidget::leaveEvent(event);
}

// The column count is fixed for the view's life. The view takes its full size at once, so that its
// size is already known when it is put into a panel.
GridPickerPanelView::GridPickerPanelView(QVariantList options, QVariant selection, VelmoGridPicker::Layout layout,
                                         VelmoGridPicker::CellPainter cell, std::function<void(const QVariant&)> choose,
                                         QWidget* parent)
    : WidgetBase(parent), m_options(std::move(options)), m_selection(std::move(selection)), m_layout(layout),
      m_cell(std::move(cell)), m_choose(std::move(choose)),
      m_columns(VelmoGridPicker::columnCount(layout.panelWidth, layout.cellSize, layout.itemSpacing))
{
    // Without tracking, move events would come only while a button is held, and cells would not
    // light up under a free pointer.
    setMouseTracking(true);
    setAttribute(Qt::WA_TranslucentBackground);
    resize(sizeHint());
    KitAccessibility::registerInterface("velm::GridPickerPanelView", [](QObject* object) -> QAccessibleInterface* {
        return new GridPickerPanelViewAccessible(static_cast<GridPickerPanelView*>(object));
    });
}

QString GridPickerPanelView::optionName(int index) const
{
    // An index out of range yields an invalid QVariant here, which is then named like any other
    // option.
    const QVariant option = m_options.value(index);
    return m_namer ? m_namer(option) : option.toString();
}

bool GridPickerPanelView::isSelectedOption(int index) const
{
    return m_selection.isValid() && index >= 0 && index < m_options.size() && m_options[index] == m_selection;
}

int GridPickerPanelView::hoveredIndex() const
{
    // Finds the first match, so equal options all report the index of the earliest one.
    return m_hovered.isValid() ? int(m_options.indexOf(m_hovered)) : -1;
}

void GridPickerPanelView::chooseOption(int index)
{
    if (index >= 0 && index < m_options.size() && m_choose)
        m_choose(m_options[index]);
}

qreal GridPickerPanelView::contentHeight() const
{
    // Rounds up to whole rows: 12 options in 5 columns make (12 + 4) / 5 = 3 rows, which at the
    // default sizes are 4 + 84 + 16 = 104 points high. No options give 0 rows, and the gap count
    // is kept from going negative.
    const int rows = int((m_options.size() + m_columns - 1) / m_columns);
    return 2 * kGridInnerPadding + rows * m_layout.cellSize + std::max(0, rows - 1) * m_layout.itemSpacing;
}

QSize GridPickerPanelView::sizeHint() const
{
    // The margin lies on both sides, so a radius of 10 turns a 200-point panel into a widget 240
    // wide; plateRect takes the same margin off again.
    const qreal margin = 2 * m_layout.shadowRadius;
    const qreal height = m_layout.panelHeight.value_or(contentHeight());
    return QSize(int(std::ceil(m_layout.panelWidth + 2 * margin)), int(std::ceil(height + 2 * margin)));
}

QRectF GridPickerPanelView::plateRect() const
{
    const qreal margin = 2 * m_layout.shadowRadius;
    return QRectF(rect()).adjusted(margin, margin, -margin, -margin);
}

// Centres the columns in the plate. Five cells of 28 with gaps of 8 span 172, leaving 14 on each
// side of a 200-point plate; index 7 is then row 1, column 2, at 14 + 72 = 86 from the left and 2
// + 36 = 38 from the top before scrolling.
QRectF GridPickerPanelView::cellRect(int index) const
{
    const QRectF plate = plateRect();
    const qreal step = m_layout.cellSize + m_layout.itemSpacing;
    const qreal gridWidth = m_columns * m_layout.cellSize + (m_columns - 1) * m_layout.itemSpacing;
    const qreal left = plate.left() + std::max<qreal>(kGridInnerPadding, (plate.width() - gridWidth) / 2);
    const int row = index / m_columns;
    const int column = index % m_columns;
    return QRectF(left + column * step, plate.top() + kGridInnerPadding + row * step - m_scroll, m_layout.cellSize,
                  m_layout.cellSize);
}

std::optional<int> GridPickerPanelView::indexAt(QPointF point) const
{
    // Cells scrolled out of view still have rectangles beyond the plate, so without this test the
    // shadow margin would react to the pointer. A point in a gap between cells also finds nothing.
    if (!plateRect().contains(point))
        return std::nullopt;
    for (int i = 0; i < m_options.size(); ++i) {
        if (cellRect(i).contains(point))
            return i;
    }
    return std::nullopt;
}

void GridPickerPanelView::setHoveredOption(const QVariant& option)
{
    // Compared before storing, so that moving within one cell repaints but does not announce it
    // again.
    const bool changed = option != m_hovered;
    m_hovered = option;
    update();
    // The grid never takes the keyboard: the lit cell is told as the focus.
    if (changed && hoveredIndex() >= 0)
        KitAccessibility::notify(this, QAccessible::Focus, hoveredIndex());
}

void GridPickerPanelView::setScroll(qreal offset)
{
    // Content that fits gives a maximum of 0, which holds the grid at the top.
    const qreal maximum = std::max<qreal>(0, contentHeight() - plateRect().height());
    m_scroll = std::clamp<qreal>(offset, 0, maximum);
    update();
}

void GridPickerPanelView::scrollToCentre(int index)
{
    if (index < 0 || index >= m_options.size())
        return;
    // Adding the current scroll back gives the cell's place in the unscrolled grid, so the result
    // does not depend on where the grid stands now. A centre 196 below the plate's top, in a plate
    // 100 high, asks for 146; setScroll then limits it.
    const QRectF cell = cellRect(index).translated(0, m_scroll);
    setScroll(cell.center().y() - plateRect().top() - plateRect().height() / 2);
}

void GridPickerPanelView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A selection that is not among the options gives -1, and the scroll position is left alone.
    scrollToCentre(int(m_options.indexOf(m_selection)));
}

void GridPickerPanelView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = colorSchemeOf(palette());
    const QRectF plate = plateRect();
    const PanelStyle style{kGridCornerRadius};
    // The order matters: shadow and background go under the cells, the cells are clipped to the
    // plate, and the rim comes last so that partly scrolled cells do not cover it.
    PanelShadow{m_layout.shadowRadius}.paint(painter, plate, kGridCornerRadius);
    style.paintOutlineShadow(painter, plate);
    style.paintBackground(painter, plate, scheme);
    painter.save();
    painter.setClipRect(plate);
    for (int i = 0; i < m_options.size(); ++i) {
        const QRectF cell = cellRect(i);
        if (!cell.intersects(plate))
            continue;
        const QVariant& option = m_options[i];
        // The validity tests keep an empty selection or hover from matching an option that is
        // itself an invalid QVariant.
        const PickerHoverStyle cellStyle{
            m_selection.isValid() && option == m_selection, m_hovered.isValid() && option == m_hovered,
            scheme == ColorScheme::dark ? std::nullopt : std::optional<QColor>(blackAt(0.55)),
            QColor(QStringLiteral("#0A82FF")), whiteAt(0.85)};
        cellStyle.paintBackground(painter, cell);
        if (m_cell) {
            // Each cell painter gets its own saved state, so a pen, clip or transform it sets does
            // not carry over to the next cell.
            painter.save();
            m_cell(painter, cell, option, cellStyle.textColor(scheme));
            painter.restore();
        }
    }
    painter.restore();
    style.paintRim(painter, plate);
}

void GridPickerPanelView::mouseMoveEvent(QMouseEvent* event)
{
    const std::optional<int> index = indexAt(event->position());
    // Over a gap or the margin the lit cell goes out, which also means that Space or Return would
    // then close the panel without choosing.
    setHoveredOption(index ? m_options[*index] : QVariant());
    QWidget::mouseMoveEvent(event);
}

void GridPickerPanelView::leaveEvent(QEvent* event)
{
    setHoveredOption(QVariant());
    QWidget::leaveEvent(event);
}

void GridPickerPanelView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (const std::optional<int> index = indexAt(event->position()); index && m_choose)
        m_choose(m_options[*index]);
}

void GridPickerPanelView::wheelEvent(QWheelEvent* event)
{
    const QPoint pixels = event->pixelDelta();
    // Pixel deltas from precise devices are used as they are; otherwise a usual wheel notch of 120
    // moves the grid 30 points. A positive delta lowers the offset, towards the top.
    setScroll(m_scroll - (!pixels.isNull() ? pixels.y() : event->angleDelta().y() / 4.0));
    // Accepted even at either end of the grid, so that the wheel does not scroll something behind
    // it.
    event->accept();
}

} // namespace velm
