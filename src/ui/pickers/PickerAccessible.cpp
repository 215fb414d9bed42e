/*
 * Describes a picker to assistive technologies in two forms: the button as a combo box and the
 * open panel as a list. Both expose options as virtual items through an item list and answer each
 * query from the live widget. The button lists its options even while no panel exists on screen,
 * whereas the panel lists the filtered rows and puts its search field in front of them.
 * Registration ties each widget class name to a factory that builds the matching interface.
 */
#include "ui/pickers/PickerAccessible.h"

#include "ui/kit/KitAccessibility.h"
#include "ui/pickers/VelmoPicker.h"
#include "ui/pickers/VelmoPickerPanel.h"
#include "ui/text/PlainInputField.h"

namespace velm {

namespace {

QAccessibleInterface* makePicker(QObject* object)
{
    // The cast is unchecked and relies on this factory being registered under VelmoPicker's class
    // name.
    return new PickerAccessible(static_cast<VelmoPicker*>(object));
}

QAccessibleInterface* makePanel(QObject* object)
{
    return new PickerPanelAccessible(static_cast<VelmoPickerPanel*>(object));
}

} // namespace

void registerPickerAccessibility()
{
    // The initialiser of a function-local static runs once, so calling this from every picker's
    // constructor registers the factories a single time.
    static const bool registered = [] {
        KitAccessibility::registerInterface(VelmoPicker::staticMetaObject.className(), &makePicker);
        KitAccessibility::registerInterface(VelmoPickerPanel::staticMetaObject.className(), &makePanel);
        return true;
    }();
    Q_UNUSED(registered);
}

PickerAccessible::PickerAccessible(VelmoPicker* picker) : QAccessibleWidget(picker, QAccessible::ComboBox) {}

VelmoPicker* PickerAccessible::picker() const
{
    return static_cast<VelmoPicker*>(widget());
}

QAccessible::State PickerAccessible::state() const
{
    QAccessible::State s = QAccessibleWidget::state();
    s.expandable = true;
    s.expanded = picker()->isOpen();
    // Derived from expanded, so the two flags can never both be set or both be clear.
    s.collapsed = !s.expanded;
    s.hasPopup = true;
    return s;
}

QString PickerAccessible::text(QAccessible::Text t) const
{
    // Computed from the current selection on each query, so value and fallback name follow a new
    // choice without any update here.
    const QString value = picker()->labelText(picker()->selection());
    if (t == QAccessible::Value)
        return value;
    // A picker its owner left unnamed is at least called by its choice.
    if (t == QAccessible::Name && picker()->accessibleName().isEmpty())
        return value;
    return QAccessibleWidget::text(t);
}

int PickerAccessible::childCount() const
{
    return itemCount();
}

QAccessibleInterface* PickerAccessible::child(int index) const
{
    auto* self = const_cast<PickerAccessible*>(this);
    return m_items.item(self, self, index);
}

int PickerAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    return m_items.indexOf(child);
}

QStringList PickerAccessible::actionNames() const
{
    QStringList names;
    // A disabled picker offers neither action, and doAction() tests the same condition again
    // because a client may call it without asking for the names first.
    if (picker()->isEnabled())
        names << pressAction() << showMenuAction();
    return names + QAccessibleWidget::actionNames();
}

void PickerAccessible::doAction(const QString& actionName)
{
    if ((actionName == pressAction() || actionName == showMenuAction()) && picker()->isEnabled()) {
        // Press and show-menu only ever open: on an open panel the request counts as handled and
        // leaves the panel as it is.
        if (!picker()->isOpen())
            picker()->openPanel();
        return;
    }
    QAccessibleWidget::doAction(actionName);
}

int PickerAccessible::itemCount() const
{
    return int(picker()->rows().options.size());
}

QString PickerAccessible::itemName(int index) const
{
    const QVariant& option = picker()->rows().options.at(index);
    // Rows with an accessible text of their own are named by it; otherwise the item carries the
    // same label the button would show for that option.
    return picker()->rows().accessibleText ? picker()->rows().rowText(option) : picker()->labelText(option);
}

QAccessible::State PickerAccessible::itemState(int index) const
{
    const QVariant& option = picker()->rows().options.at(index);
    QAccessible::State s;
    s.selectable = true;
    s.selected = option == picker()->selection();
    // Disabling the whole picker disables every item, whatever the option's own state.
    s.disabled = !picker()->isEnabled() || picker()->rows().disabled(option);
    // Listed, not drawn, while the panel is closed.
    s.invisible = true;
    return s;
}

QRect PickerAccessible::itemRect(int) const
{
    // The items have no place of their own on screen, so each reports the button's rectangle.
    return rect();
}

QStringList PickerAccessible::itemActions(int index) const
{
    // Goes through itemState() so that an item announced as disabled also offers no press.
    if (itemState(index).disabled)
        return {};
    return {QAccessibleActionInterface::pressAction()};
}

void PickerAccessible::doItemAction(int index, const QString&)
{
    // The action name is ignored because press is the one action an item offers.
    picker()->choose(picker()->rows().options.at(index));
}

PickerPanelAccessible::PickerPanelAccessible(VelmoPickerPanel* panel) : QAccessibleWidget(panel, QAccessible::List) {}

VelmoPickerPanel* PickerPanelAccessible::panel() const
{
    return static_cast<VelmoPickerPanel*>(widget());
}

int PickerPanelAccessible::fieldCount() const
{
    // Asked anew on each call, so the index shift below follows the presence of the field.
    return panel()->searchField() ? 1 : 0;
}

int PickerPanelAccessible::childCount() const
{
    return fieldCount() + itemCount();
}

QAccessibleInterface* PickerPanelAccessible::child(int index) const
{
    // Child indices and row indices differ by the field count. With a search field, child 0 is the
    // field and child 3 is row 2; without one, child 3 is row 3.
    if (index < fieldCount())
        return QAccessible::queryAccessibleInterface(panel()->searchField());
    auto* self = const_cast<PickerPanelAccessible*>(this);
    return m_items.item(self, self, index - fieldCount());
}

int PickerPanelAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    // The field is a real widget with its own interface, unknown to the item list, so it is
    // recognised by its object.
    if (child && fieldCount() && child->object() == panel()->searchField())
        return 0;
    const int item = m_items.indexOf(child);
    // Undoes the shift made in child(): row 2 becomes child 3 when there is a field. A miss stays
    // -1 and must not be shifted, or it would turn into 0, the field's index.
    return item < 0 ? -1 : item + fieldCount();
}

int PickerPanelAccessible::itemCount() const
{
    // Counts filtered rows, so every row index in this class refers to the list after the search
    // and changes meaning as the query changes.
    return int(panel()->filteredOptions().size());
}

QString PickerPanelAccessible::itemName(int index) const
{
    return panel()->rowText(index);
}

QAccessible::State PickerPanelAccessible::itemState(int index) const
{
    const QVariant& option = panel()->filteredOptions().at(index);
    QAccessible::State s;
    s.selectable = true;
    s.selected = option == panel()->selection();
    // Keyboard focus is kept by option value, not by index, so it is matched by comparing options.
    s.focused = option == panel()->focusedOption();
    s.disabled = panel()->isRowDisabled(index);
    return s;
}

QRect PickerPanelAccessible::itemRect(int index) const
{
    // Rounded outwards to whole pixels in panel coordinates first, then only the corner is mapped
    // to the screen; the size needs no mapping.
    const QRect local = panel()->rowRect(index).toAlignedRect();
    return QRect(panel()->mapToGlobal(local.topLeft()), local.size());
}

QStringList PickerPanelAccessible::itemActions(int index) const
{
    if (panel()->isRowDisabled(index))
        return {};
    return {QAccessibleActionInterface::pressAction()};
}

void PickerPanelAccessible::doItemAction(int index, const QString&)
{
    panel()->chooseRow(index);
}

} // namespace velm
