#include "shell/OpenMenusAccessible.h"

#include <QApplication>
#include <QMenu>

#include <algorithm>

namespace velm {

namespace {

/// A submenu open from a shown menu: Qt reads it already as the child of
/// its item there.
bool isOpenSubmenu(const QMenu* menu)
{
    const QList<QObject*> owners = menu->menuAction()->associatedObjects();
    return std::any_of(owners.begin(), owners.end(), [menu](QObject* owner) {
        auto* parent = qobject_cast<QMenu*>(owner);
        return parent && parent != menu && parent->isVisible();
    });
}

/// The menus shown as windows of their own, in the order Qt lists them.
QList<QMenu*> openMenus()
{
    QList<QMenu*> menus;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* menu = qobject_cast<QMenu*>(widget); menu && menu->isVisible() && !isOpenSubmenu(menu))
            menus << menu;
    }
    return menus;
}

QAccessibleInterface* makeRoot(const QString& className, QObject* object)
{
    if (object == qApp && className == QLatin1String("QApplication"))
        return new OpenMenusAccessible;
    return nullptr;
}

} // namespace

void OpenMenusAccessible::install()
{
    static const bool installed = [] {
        QAccessible::installFactory(&makeRoot);
        return true;
    }();
    Q_UNUSED(installed);
    if (!qApp)
        return;
    // A root made before the factory (the bridge asked early) is Qt's own:
    // it gives way, and the next question makes ours.
    QAccessibleInterface* root = QAccessible::queryAccessibleInterface(qApp);
    if (root && !dynamic_cast<OpenMenusAccessible*>(root))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(root));
}

int OpenMenusAccessible::childCount() const
{
    return QAccessibleApplication::childCount() + int(openMenus().size());
}

QAccessibleInterface* OpenMenusAccessible::child(int index) const
{
    const int windows = QAccessibleApplication::childCount();
    if (index < windows)
        return QAccessibleApplication::child(index);
    const QList<QMenu*> menus = openMenus();
    return index - windows < menus.size() ? QAccessible::queryAccessibleInterface(menus[index - windows]) : nullptr;
}

int OpenMenusAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    const int inWindows = QAccessibleApplication::indexOfChild(child);
    if (inWindows >= 0 || !child)
        return inWindows;
    const int menu = int(openMenus().indexOf(qobject_cast<QMenu*>(child->object())));
    return menu >= 0 ? QAccessibleApplication::childCount() + menu : -1;
}

} // namespace velm
