/*
 * Exposes a segmented picker to assistive technologies by reading the widget's live state on each
 * query. The object acts both as the list and as the source that describes its items, while the
 * item list hands out and looks up the child interfaces. Labels, states and rectangles come
 * straight from the picker, so no copy here has to be kept in step.
 */
#include "ui/kit/SegmentedPickerAccessible.h"

#include "ui/kit/VelmoSegmentedPicker.h"

namespace velm {

SegmentedPickerAccessible::SegmentedPickerAccessible(VelmoSegmentedPicker* picker)
    : QAccessibleWidget(picker, QAccessible::List)
{
}

VelmoSegmentedPicker* SegmentedPickerAccessible::picker() const
{
    return static_cast<VelmoSegmentedPicker*>(widget());
}

int SegmentedPickerAccessible::childCount() const
{
    return itemCount();
}

QAccessibleInterface* SegmentedPickerAccessible::child(int index) const
{
    return m_items.item(const_cast<SegmentedPickerAccessible*>(this), const_cast<SegmentedPickerAccessible*>(this),
                        index);
}

int SegmentedPickerAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    return m_items.indexOf(child);
}

QAccessibleInterface* SegmentedPickerAccessible::childAt(int x, int y) const
{
    for (int i = 0; i < itemCount(); ++i) {
        // itemRect() is in screen coordinates, as x and y are; a point outside the segments gives
        // no child.
        if (itemRect(i).contains(x, y))
            return child(i);
    }
    return nullptr;
}

QString SegmentedPickerAccessible::text(QAccessible::Text t) const
{
    // The value a reader announces for the list is the chosen segment.
    if (t == QAccessible::Value) {
        // The selection is matched by value, not by index; when no option holds it, the list's
        // value is empty.
        const QVariant selection = picker()->selection();
        for (const VelmoSegmentedPicker::Option& option : picker()->options()) {
            if (option.value == selection)
                return option.label;
        }
        return {};
    }
    return QAccessibleWidget::text(t);
}

int SegmentedPickerAccessible::itemCount() const
{
    return int(picker()->options().size());
}

QString SegmentedPickerAccessible::itemName(int index) const
{
    return picker()->options().at(index).label;
}

QAccessible::State SegmentedPickerAccessible::itemState(int index) const
{
    QAccessible::State s;
    s.selectable = true;
    s.selected = picker()->options().at(index).value == picker()->selection();
    s.disabled = !picker()->isEnabled() || picker()->isOptionDisabled(index);
    s.focused = picker()->hasFocus() && picker()->keyboardIndex() == index;
    s.invisible = !picker()->isVisible();
    return s;
}

QRect SegmentedPickerAccessible::itemRect(int index) const
{
    // Rounded outward to whole pixels: a segment from 10.4 to 50.6 becomes 10 to 51. Neighbours
    // may then share a pixel column, where childAt() picks the lower index.
    const QRect local = picker()->segmentRect(index).toAlignedRect();
    return QRect(picker()->mapToGlobal(local.topLeft()), local.size());
}

QStringList SegmentedPickerAccessible::itemActions(int index) const
{
    if (!picker()->isEnabled() || picker()->isOptionDisabled(index))
        return {};
    return {QAccessibleActionInterface::pressAction()};
}

void SegmentedPickerAccessible::doItemAction(int index, const QString&)
{
    // The action name is ignored because press is the sole action itemActions() offers.
    picker()->choose(index);
}

} // namespace velm
