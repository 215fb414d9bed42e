/*
 * Presents one split button to assistive technologies as a group with a main item and, while a
 * menu is set, a chevron item. Calls about children go to m_items, which is handed this object as
 * the source of the items, and the item methods then answer by index. Nothing is cached here:
 * names, states, rectangles and actions are read from the button on each call, so they follow its
 * title, menu and enabled state.
 */
#include "ui/meetingtoasts/MeetingToastSplitButtonAccessible.h"

#include "ui/kit/KitAccessibility.h"
#include "ui/meetingtoasts/MeetingToastSplitButton.h"

#include <QCoreApplication>

namespace velm {

namespace {

// The chevron has the higher index, so dropping to one item without a menu leaves the main index
// unchanged.
constexpr int kMain = 0;
constexpr int kChevron = 1;

} // namespace

MeetingToastSplitButtonAccessible::MeetingToastSplitButtonAccessible(MeetingToastSplitButton* button)
    : QAccessibleWidget(button, QAccessible::Grouping)
{
}

void MeetingToastSplitButtonAccessible::registerInterface()
{
    // A function-local static runs its initialiser once, so calling this from every button's
    // constructor installs a single factory.
    static const bool registered = [] {
        KitAccessibility::registerInterface(
            MeetingToastSplitButton::staticMetaObject.className(), [](QObject* object) -> QAccessibleInterface* {
                return new MeetingToastSplitButtonAccessible(static_cast<MeetingToastSplitButton*>(object));
            });
        return true;
    }();
    Q_UNUSED(registered);
}

MeetingToastSplitButton* MeetingToastSplitButtonAccessible::button() const
{
    return static_cast<MeetingToastSplitButton*>(widget());
}

QString MeetingToastSplitButtonAccessible::text(QAccessible::Text t) const
{
    // A name set explicitly on the widget wins over the button's title.
    if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
        return button()->title();
    return QAccessibleWidget::text(t);
}

int MeetingToastSplitButtonAccessible::childCount() const
{
    return itemCount();
}

QAccessibleInterface* MeetingToastSplitButtonAccessible::child(int index) const
{
    auto* self = const_cast<MeetingToastSplitButtonAccessible*>(this);
    return m_items.item(self, self, index);
}

int MeetingToastSplitButtonAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    return m_items.indexOf(child);
}

QAccessibleInterface* MeetingToastSplitButtonAccessible::childAt(int x, int y) const
{
    // Qt passes screen coordinates here, which is why itemRect() maps to global. A point outside
    // both segments gives null.
    for (int i = 0; i < itemCount(); ++i)
        if (itemRect(i).contains(x, y))
            return child(i);
    return nullptr;
}

int MeetingToastSplitButtonAccessible::itemCount() const
{
    return button()->menu() ? 2 : 1;
}

QString MeetingToastSplitButtonAccessible::itemName(int index) const
{
    if (index == kMain)
        return button()->title();
    const QString label = button()->menu() ? button()->menu()->accessibilityLabel : QString();
    return label.isEmpty() ? QCoreApplication::translate("MeetingToast", "More options") : label;
}

QAccessible::State MeetingToastSplitButtonAccessible::itemState(int index) const
{
    QAccessible::State s;
    // The whole widget must be enabled in either case. Beyond that the two items differ: the main
    // one can be disabled alone, and the chevron needs a menu that is itself enabled.
    const bool enabled = widget()->isEnabled() && (index == kMain ? !button()->isMainDisabled()
                                                                  : button()->menu() && button()->menu()->isEnabled);
    s.disabled = !enabled;
    if (index == kChevron) {
        s.hasPopup = true;
        s.expandable = true;
        s.expanded = button()->isMenuOpen();
        s.collapsed = !s.expanded;
    }
    s.invisible = !widget()->isVisible();
    return s;
}

QRect MeetingToastSplitButtonAccessible::itemRect(int index) const
{
    const QRect local = index == kMain ? button()->mainSegmentRect() : button()->chevronRect();
    return QRect(widget()->mapToGlobal(local.topLeft()), local.size());
}

QStringList MeetingToastSplitButtonAccessible::itemActions(int index) const
{
    if (itemState(index).disabled)
        return {};
    if (index == kMain)
        return {QAccessibleActionInterface::pressAction()};
    return {QAccessibleActionInterface::pressAction(), QAccessibleActionInterface::showMenuAction()};
}

// The action name is ignored, so press and show-menu on the chevron both open the menu. The state
// is checked again because it can change after itemActions() was read.
void MeetingToastSplitButtonAccessible::doItemAction(int index, const QString&)
{
    if (itemState(index).disabled)
        return;
    if (index == kMain)
        button()->press();
    else
        button()->openMenu();
}

} // namespace velm
