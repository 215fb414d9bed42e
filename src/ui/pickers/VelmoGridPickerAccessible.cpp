/*
 * Presents a grid picker to assistive technologies as a button with a popup and passes a press on
 * to the picker's own toggle. The casts require the wrapped widget to be a VelmoGridPicker.
 */
#include "ui/pickers/VelmoGridPickerAccessible.h"

#include "ui/pickers/VelmoGridPicker.h"

namespace velm {

VelmoGridPickerAccessible::VelmoGridPickerAccessible(QWidget* widget)
    : QAccessibleWidget(widget, QAccessible::ButtonMenu)
{
}

QString VelmoGridPickerAccessible::text(QAccessible::Text type) const
{
    if (type == QAccessible::Name) {
        if (const QString name = widget()->accessibleName(); !name.isEmpty())
            return name;
        return widget()->toolTip();
    }
    return QAccessibleWidget::text(type);
}

QAccessible::State VelmoGridPickerAccessible::state() const
{
    QAccessible::State s = QAccessibleWidget::state();
    s.hasPopup = true;
    return s;
}

QStringList VelmoGridPickerAccessible::actionNames() const
{
    // The widget's enabled state and the picker's isDisabled are separate tests; either withdraws
    // the press, and doAction repeats both for clients that call it directly.
    if (!widget()->isEnabled() || static_cast<const VelmoGridPicker*>(widget())->isDisabled())
        return {};
    return {pressAction()};
}

void VelmoGridPickerAccessible::doAction(const QString& actionName)
{
    auto* picker = static_cast<VelmoGridPicker*>(widget());
    if (actionName == pressAction() && widget()->isEnabled() && !picker->isDisabled())
        picker->togglePanel();
}

} // namespace velm
