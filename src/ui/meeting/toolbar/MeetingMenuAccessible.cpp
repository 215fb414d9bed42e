/*
 * Exposes the rows of a painted menu, which are not widgets, as accessible children. The
 * registered factory wraps a menu, and the item list hands out one child per row index. Names,
 * states and rectangles are read from the menu at each query, so no copy can go stale, and a press
 * goes back into the menu's own chooseRow.
 */
#include "ui/meeting/toolbar/MeetingMenuAccessible.h"

#include "ui/kit/KitAccessibility.h"
#include "ui/meeting/toolbar/MeetingMenuContent.h"

namespace velm {

namespace {

QAccessibleInterface* makeMeetingMenuAccessible(QObject* object)
{
    // The cast relies on the factory being registered under this menu's class name.
    return new MeetingMenuAccessible(static_cast<MeetingMenuContent*>(object));
}

} // namespace

void registerMeetingMenuAccessibility()
{
    // The static initialiser runs once, so each menu's constructor can call this without
    // registering again.
    static const bool registered = [] {
        KitAccessibility::install();
        KitAccessibility::registerInterface(MeetingMenuContent::staticMetaObject.className(),
                                            &makeMeetingMenuAccessible);
        return true;
    }();
    Q_UNUSED(registered);
}

MeetingMenuAccessible::MeetingMenuAccessible(MeetingMenuContent* menu) : QAccessibleWidget(menu, QAccessible::PopupMenu)
{
}

MeetingMenuContent* MeetingMenuAccessible::menu() const
{
    return static_cast<MeetingMenuContent*>(widget());
}

int MeetingMenuAccessible::childCount() const
{
    return itemCount();
}

QAccessibleInterface* MeetingMenuAccessible::child(int index) const
{
    if (index < 0 || index >= itemCount())
        return nullptr;
    auto* self = const_cast<MeetingMenuAccessible*>(this);
    return m_items.item(self, self, index);
}

int MeetingMenuAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    return m_items.indexOf(child);
}

QAccessibleInterface* MeetingMenuAccessible::childAt(int x, int y) const
{
    // The point is in screen coordinates, as are the rectangles from itemRect.
    for (int i = 0; i < itemCount(); ++i) {
        if (itemRect(i).contains(x, y))
            return child(i);
    }
    return nullptr;
}

int MeetingMenuAccessible::itemCount() const
{
    return menu()->rowCount();
}

QString MeetingMenuAccessible::itemName(int index) const
{
    // entry() reads with QList::at, so the index must be below rowCount().
    return menu()->entry(index).label;
}

QAccessible::State MeetingMenuAccessible::itemState(int index) const
{
    const MeetingMenuContent::Entry& entry = menu()->entry(index);
    QAccessible::State s;
    s.focusable = entry.enabled;
    s.focused = menu()->focusedRow() == index;
    s.hotTracked = menu()->hoveredRow() == index;
    s.checkable = entry.checked;
    s.checked = entry.checked;
    s.disabled = !entry.enabled;
    // A row scrolled wholly out of the plate counts as invisible even while the menu is shown.
    s.invisible = !menu()->isVisible() || !menu()->rowRect(index).intersects(menu()->plateRect());
    return s;
}

QRect MeetingMenuAccessible::itemRect(int index) const
{
    // Rounds outwards, so the whole-number rectangle covers the full fractional row.
    const QRect local = menu()->rowRect(index).toAlignedRect();
    return QRect(menu()->mapToGlobal(local.topLeft()), local.size());
}

QStringList MeetingMenuAccessible::itemActions(int index) const
{
    if (!menu()->entry(index).enabled)
        return {};
    return {QAccessibleActionInterface::pressAction()};
}

void MeetingMenuAccessible::doItemAction(int index, const QString&)
{
    // chooseRow checks the index and the enabled flag again, so a press on a row dimmed in the
    // meantime does nothing.
    menu()->chooseRow(index);
}

} // namespace velm
