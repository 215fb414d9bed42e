#include "ui/kit/InlineTextFieldAccessible.h"

#include "ui/kit/InlineTextField.h"
#include "ui/text/PlainInputField.h"

namespace velm {

namespace {

InlineTextField* fieldOf(QWidget* widget)
{
    return static_cast<InlineTextField*>(widget);
}

} // namespace

InlineTextFieldAccessible::InlineTextFieldAccessible(QWidget* widget) : QAccessibleWidget(widget) {}

QAccessible::Role InlineTextFieldAccessible::role() const
{
    // Until pressed it is a button that starts the edit; a label would be
    // passed over by readers and tools looking for something to act on.
    return fieldOf(widget())->isEditing() ? QAccessible::Grouping : QAccessible::Button;
}

QString InlineTextFieldAccessible::text(QAccessible::Text type) const
{
    if (type == QAccessible::Name) {
        if (const QString name = widget()->accessibleName(); !name.isEmpty())
            return name;
        const InlineTextField* field = fieldOf(widget());
        if (!field->text().trimmed().isEmpty())
            return field->text();
        return field->editor() ? field->editor()->accessibleName() : QString();
    }
    if (type == QAccessible::Value)
        return fieldOf(widget())->text();
    // A button's value is not read: the text it edits is its description.
    if (type == QAccessible::Description && !widget()->accessibleName().isEmpty())
        return fieldOf(widget())->text();
    return QAccessibleWidget::text(type);
}

QStringList InlineTextFieldAccessible::actionNames() const
{
    const InlineTextField* field = fieldOf(widget());
    if (field->isEditing() || field->isDisabled())
        return {};
    return {pressAction()};
}

void InlineTextFieldAccessible::doAction(const QString& actionName)
{
    InlineTextField* field = fieldOf(widget());
    if (actionName == pressAction() && !field->isEditing() && !field->isDisabled())
        field->startEditing();
}

} // namespace velm
