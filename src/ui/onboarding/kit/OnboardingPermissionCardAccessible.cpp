/*
 * Presents a permission row to assistive technology as a read-only check box. Registration ties
 * the card's class name to a factory, and the interface made there holds no row data itself: name,
 * description, checked state and child are read from the card when asked for. A row replaced
 * through the card is therefore reflected by the next query.
 */
#include "ui/onboarding/kit/OnboardingPermissionCardAccessible.h"

#include "ui/kit/KitAccessibility.h"
#include "ui/onboarding/kit/OnboardingPermissionCard.h"
#include "ui/onboarding/kit/OnboardingSmallButton.h"

#include <QCoreApplication>

namespace velm {

namespace {

QAccessibleInterface* makeCard(QObject* object)
{
    // The unchecked cast relies on this factory being registered under the card's own class name.
    return new OnboardingPermissionCardAccessible(static_cast<OnboardingPermissionCard*>(object));
}

} // namespace

void registerOnboardingPermissionCardAccessibility()
{
    // The static's initialiser runs once, so constructing further cards does not register the
    // factory again.
    static const bool registered = [] {
        KitAccessibility::registerInterface(OnboardingPermissionCard::staticMetaObject.className(), &makeCard);
        return true;
    }();
    Q_UNUSED(registered);
}

OnboardingPermissionCardAccessible::OnboardingPermissionCardAccessible(OnboardingPermissionCard* card)
    : QAccessibleWidget(card, QAccessible::CheckBox)
{
}

OnboardingPermissionCard* OnboardingPermissionCardAccessible::card() const
{
    return static_cast<OnboardingPermissionCard*>(widget());
}

QString OnboardingPermissionCardAccessible::stateText() const
{
    const OnboardingPermissionRow& row = card()->row();
    // Granted is tested first, so a status left over on a granted row is not read out. An empty
    // status falls through to "Not allowed".
    if (row.granted)
        return QCoreApplication::translate("OnboardingPermissionCard", "Allowed");
    if (row.status && !row.status->isEmpty())
        return *row.status;
    return QCoreApplication::translate("OnboardingPermissionCard", "Not allowed");
}

QString OnboardingPermissionCardAccessible::text(QAccessible::Text t) const
{
    const OnboardingPermissionRow& row = card()->row();
    // A name set explicitly on the widget takes precedence over the row's title.
    if (t == QAccessible::Name)
        return widget()->accessibleName().isEmpty() ? row.title : widget()->accessibleName();
    if (t == QAccessible::Description) {
        QString description = stateText();
        if (!row.detail.isEmpty())
            description += QStringLiteral(". ") + row.detail;
        return description;
    }
    if (t == QAccessible::Value)
        return stateText();
    return QAccessibleWidget::text(t);
}

QAccessible::State OnboardingPermissionCardAccessible::state() const
{
    QAccessible::State s = QAccessibleWidget::state();
    s.checkable = true;
    s.checked = card()->row().granted;
    s.readOnly = true;
    return s;
}

int OnboardingPermissionCardAccessible::childCount() const
{
    // The labels are left out of the count; child() and indexOfChild() must keep to the same rule.
    return card()->button() ? 1 : 0;
}

QAccessibleInterface* OnboardingPermissionCardAccessible::child(int index) const
{
    if (index != 0 || !card()->button())
        return nullptr;
    return QAccessible::queryAccessibleInterface(card()->button());
}

int OnboardingPermissionCardAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    // Compares the underlying objects, not the interface pointers.
    return child && card()->button() && child->object() == card()->button() ? 0 : -1;
}

} // namespace velm
