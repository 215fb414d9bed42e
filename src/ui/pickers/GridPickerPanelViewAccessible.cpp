/*
 * Presents the cells of the open grid as virtual children of one list widget. Tree queries go to
 * the shared item list, which is handed this object as the source of items; names, states,
 * rectangles and presses are then answered from the live view, so no option data is stored here.
 */
#include "ui/pickers/GridPickerPanelViewAccessible.h"

#include "ui/pickers/VelmoGridPicker.h"

namespace velm {

GridPickerPanelViewAccessible::GridPickerPanelViewAccessible(GridPickerPanelView* view)
    : QAccessibleWidget(view, QAccessible::List)
{
}

GridPickerPanelView* GridPickerPanelViewAccessible::view() const
{
    return static_cast<GridPickerPanelView*>(widget());
}

QString GridPickerPanelViewAccessible::text(QAccessible::Text type) const
{
    if (type == QAccessible::Name)
        return widget()->accessibleName();
    return QAccessibleWidget::text(type);
}

int GridPickerPanelViewAccessible::childCount() const
{
    return itemCount();
}

QAccessibleInterface* GridPickerPanelViewAccessible::child(int index) const
{
    // The interface's child() is const, while the item list takes a mutable parent and source.
    auto* self = const_cast<GridPickerPanelViewAccessible*>(this);
    return m_items.item(self, self, index);
}

int GridPickerPanelViewAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    return m_items.indexOf(child);
}

int GridPickerPanelViewAccessible::itemCount() const
{
    return view()->optionCount();
}

QString GridPickerPanelViewAccessible::itemName(int index) const
{
    return view()->optionName(index);
}

QAccessible::State GridPickerPanelViewAccessible::itemState(int index) const
{
    QAccessible::State s;
    s.checkable = true;
    s.checked = view()->isSelectedOption(index);
    s.focusable = true;
    // The lit cell doubles as the focused one, since cells are not widgets with focus of their
    // own.
    s.focused = index == view()->hoveredIndex();
    // A cell counts as on screen as soon as part of it overlaps the plate.
    s.offscreen = !view()->cellRect(index).intersects(view()->plateRect());
    return s;
}

QRect GridPickerPanelViewAccessible::itemRect(int index) const
{
    // Rounds outwards to whole pixels: a cell from x 10.4 to 30.6 becomes 10 to 31, so its edges
    // stay inside the reported rectangle.
    const QRect local = view()->cellRect(index).toAlignedRect();
    return QRect(view()->mapToGlobal(local.topLeft()), local.size());
}

QStringList GridPickerPanelViewAccessible::itemActions(int) const
{
    return {pressAction()};
}

void GridPickerPanelViewAccessible::doItemAction(int index, const QString& action)
{
    if (action == pressAction())
        view()->chooseOption(index);
}

} // namespace velm
