/*
 * Answers queries from the live button and the optional callbacks in m_options, keeping no copy of
 * the button's state. isToggle decides the default role, whether a checked state is reported and
 * which action is offered, so these three agree.
 */
#include "ui/kit/KitButtonAccessible.h"

#include <QAbstractButton>

namespace velm {

KitButtonAccessible::KitButtonAccessible(QAbstractButton* button) : KitButtonAccessible(button, Options()) {}

KitButtonAccessible::KitButtonAccessible(QAbstractButton* button, Options options)
    : QAccessibleWidget(button, QAccessible::Button), m_options(std::move(options))
{
}

bool KitButtonAccessible::isToggle() const
{
    return button()->isCheckable() || bool(m_options.checked);
}

QAbstractButton* KitButtonAccessible::button() const
{
    return static_cast<QAbstractButton*>(widget());
}

QAccessible::Role KitButtonAccessible::role() const
{
    // A set role replaces only the role: a checkable button given RadioButton still reports its
    // checked state and offers toggle.
    if (m_options.role != QAccessible::NoRole)
        return m_options.role;
    return isToggle() ? QAccessible::CheckBox : QAccessible::Button;
}

QAccessible::State KitButtonAccessible::state() const
{
    QAccessible::State s = QAccessibleWidget::state();
    QAbstractButton* b = button();
    if (isToggle()) {
        s.checkable = true;
        // The callback outranks isChecked(), which stays false on a button that is not checkable.
        s.checked = m_options.checked ? m_options.checked() : b->isChecked();
    }
    s.pressed = b->isDown();
    return s;
}

QString KitButtonAccessible::text(QAccessible::Text t) const
{
    if (t != QAccessible::Name)
        return QAccessibleWidget::text(t);
    QAbstractButton* b = button();
    // The first non-empty source wins: an accessible name "Close" beats the text "X", and the tool
    // tip comes last.
    if (!b->accessibleName().isEmpty())
        return b->accessibleName();
    QString label = b->text();
    label.remove(QLatin1Char('&'));
    if (!label.isEmpty())
        return label;
    if (m_options.fallbackName) {
        if (QString fallback = m_options.fallbackName(); !fallback.isEmpty())
            return fallback;
    }
    return b->toolTip();
}

QStringList KitButtonAccessible::actionNames() const
{
    QStringList names;
    if (widget()->isEnabled())
        names << (isToggle() ? toggleAction() : pressAction());
    return names + QAccessibleWidget::actionNames();
}

void KitButtonAccessible::doAction(const QString& actionName)
{
    // A disabled button ignores the base class's actions too, not just press and toggle.
    if (!widget()->isEnabled())
        return;
    // Both names work whichever one is offered; click() emits the button's usual signals.
    if (actionName == pressAction() || actionName == toggleAction())
        button()->click();
    else
        QAccessibleWidget::doAction(actionName);
}

QStringList KitButtonAccessible::keyBindingsForAction(const QString& actionName) const
{
    if (actionName == pressAction() || actionName == toggleAction())
        return {QStringLiteral("Space")};
    return QAccessibleWidget::keyBindingsForAction(actionName);
}

} // namespace velm
