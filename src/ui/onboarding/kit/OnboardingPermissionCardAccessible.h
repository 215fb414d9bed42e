#pragma once

#include <QAccessibleWidget>

namespace velm {

class OnboardingPermissionCard;

/// Registers the card's interface; its constructor calls it.
void registerOnboardingPermissionCardAccessibility();

/// A permission row as a check box that is checked once the permission is
/// allowed and that the user does not toggle (the row's button asks): its
/// name is the permission, its description the state and the detail. The
/// row's button stays its only child; the labels say what the name says.
class OnboardingPermissionCardAccessible : public QAccessibleWidget {
public:
    explicit OnboardingPermissionCardAccessible(OnboardingPermissionCard* card);

    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;

    /// "Allowed", "Not allowed" or the row's status.
    QString stateText() const;

private:
    OnboardingPermissionCard* card() const;
};

} // namespace velm
