/*
 * Adds pop-up menu state to the accessible form of two button classes. Each class has its own
 * factory, which passes a function that knows how to ask that class whether its menu is open. One
 * accessible class can thus serve both, without the buttons sharing a base that has isMenuOpen.
 */
#include "ui/meeting/toolbar/MeetingMenuButtonAccessible.h"

#include "ui/kit/KitAccessibility.h"
#include "ui/meeting/toolbar/MeetingActionsButton.h"
#include "ui/meeting/toolbar/MeetingTemplateButton.h"

namespace velm {

namespace {

bool templateMenuOpen(const QAbstractButton* button)
{
    // This cast holds because the function is paired with the template button's factory alone.
    return static_cast<const MeetingTemplateButton*>(button)->isMenuOpen();
}

bool actionsMenuOpen(const QAbstractButton* button)
{
    return static_cast<const MeetingActionsButton*>(button)->isMenuOpen();
}

QAccessibleInterface* makeTemplateButtonAccessible(QObject* object)
{
    return new MeetingMenuButtonAccessible(static_cast<QAbstractButton*>(object), &templateMenuOpen);
}

QAccessibleInterface* makeActionsButtonAccessible(QObject* object)
{
    return new MeetingMenuButtonAccessible(static_cast<QAbstractButton*>(object), &actionsMenuOpen);
}

} // namespace

void registerMeetingMenuButtonAccessibility()
{
    // Runs the registration on the first call and skips it on later ones.
    static const bool registered = [] {
        KitAccessibility::install();
        KitAccessibility::registerInterface(MeetingTemplateButton::staticMetaObject.className(),
                                            &makeTemplateButtonAccessible);
        KitAccessibility::registerInterface(MeetingActionsButton::staticMetaObject.className(),
                                            &makeActionsButtonAccessible);
        return true;
    }();
    Q_UNUSED(registered);
}

MeetingMenuButtonAccessible::MeetingMenuButtonAccessible(QAbstractButton* button,
                                                         bool (*menuOpen)(const QAbstractButton*))
    : KitButtonAccessible(button), m_menuOpen(menuOpen)
{
}

QAccessible::State MeetingMenuButtonAccessible::state() const
{
    QAccessible::State s = KitButtonAccessible::state();
    s.hasPopup = true;
    s.expandable = true;
    // Asked afresh at each query, so nothing here has to be updated when the menu opens or closes.
    s.expanded = m_menuOpen(button());
    // Expanded and collapsed are separate flags in Qt, so both are set and kept opposite.
    s.collapsed = !s.expanded;
    return s;
}

} // namespace velm
