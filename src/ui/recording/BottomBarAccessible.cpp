/*
 * Presents the bar's controls to assistive technologies as child items that have no widgets of
 * their own. An item's index is its place in the bar's shownControls, asked for again on each
 * call, so an index means whatever the bar shows at that moment. Names, states, rectangles and
 * actions come from the bar itself, and nothing about them is stored here.
 */
#include "ui/recording/BottomBarAccessible.h"

#include "ui/kit/KitAccessibility.h"
#include "ui/recording/BottomBarView.h"

#include <QCoreApplication>

namespace velm {

BottomBarAccessible::BottomBarAccessible(BottomBarView* bar) : QAccessibleWidget(bar, QAccessible::ToolBar) {}

void BottomBarAccessible::install()
{
    // Each bar's constructor calls install; the function-local static makes the registration run
    // on the first call only.
    static const bool registered = [] {
        KitAccessibility::registerInterface("velm::BottomBarView", [](QObject* object) -> QAccessibleInterface* {
            return new BottomBarAccessible(static_cast<BottomBarView*>(object));
        });
        return true;
    }();
    Q_UNUSED(registered);
}

BottomBarView* BottomBarAccessible::bar() const
{
    return static_cast<BottomBarView*>(widget());
}

int BottomBarAccessible::childCount() const
{
    return itemCount();
}

QAccessibleInterface* BottomBarAccessible::child(int index) const
{
    // The Qt method is const, but the item list is handed this object as non-const.
    auto* self = const_cast<BottomBarAccessible*>(this);
    return m_items.item(self, self, index);
}

int BottomBarAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    return m_items.indexOf(child);
}

QAccessibleInterface* BottomBarAccessible::childAt(int x, int y) const
{
    // The coordinates are global, as are the rectangles from itemRect. A point between controls
    // finds no child.
    for (int i = 0; i < itemCount(); ++i)
        if (itemRect(i).contains(x, y))
            return child(i);
    return nullptr;
}

QString BottomBarAccessible::text(QAccessible::Text t) const
{
    // The built-in name is only a fallback: one set on the widget wins.
    if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
        return QCoreApplication::translate("recording.bottom.controls", "Recording controls");
    return QAccessibleWidget::text(t);
}

int BottomBarAccessible::itemCount() const
{
    return int(bar()->shownControls().size());
}

QString BottomBarAccessible::itemName(int index) const
{
    // value() gives a default Control for an index past the end, so a stale index does not read
    // outside the list.
    return bar()->controlName(bar()->shownControls().value(index));
}

QAccessible::State BottomBarAccessible::itemState(int index) const
{
    QAccessible::State s;
    s.invisible = !bar()->isVisible();
    s.disabled = !bar()->isControlEnabled(bar()->shownControls().value(index));
    return s;
}

QRect BottomBarAccessible::itemRect(int index) const
{
    // Rounds outwards, so that the whole control lies inside the reported rectangle.
    const QRect local = bar()->controlRect(bar()->shownControls().value(index)).toAlignedRect();
    return QRect(bar()->mapToGlobal(local.topLeft()), local.size());
}

QStringList BottomBarAccessible::itemActions(int index) const
{
    if (!bar()->isControlEnabled(bar()->shownControls().value(index)))
        return {};
    return {QAccessibleActionInterface::pressAction()};
}

void BottomBarAccessible::doItemAction(int index, const QString&)
{
    // Goes the way of a click, so activate's own checks and signals apply here as well.
    bar()->activate(bar()->shownControls().value(index));
}

QStringList BottomBarAccessible::itemKeyBindings(int index) const
{
    const QString shortcut = bar()->controlShortcut(bar()->shownControls().value(index));
    return shortcut.isEmpty() ? QStringList() : QStringList{shortcut};
}

} // namespace velm
