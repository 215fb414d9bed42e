#include "ui/kit/KitContainerAccessible.h"

#include "ui/kit/KitAccessibility.h"

#include <QWidget>

namespace velm {

KitContainerAccessible::KitContainerAccessible(QWidget* widget, QAccessible::Role role)
    : QAccessibleWidget(widget, role)
{
}

QList<QWidget*> KitContainerAccessible::children() const
{
    // The children Qt lists for a widget (no windows), minus the decorative
    // ones and those a sheet or a modal covers now.
    QList<QWidget*> list;
    for (QObject* object : widget()->children()) {
        auto* child = qobject_cast<QWidget*>(object);
        if (child && !child->isWindow() && !KitAccessibility::isDecorative(child) &&
            !KitAccessibility::isCovered(child))
            list.append(child);
    }
    return list;
}

int KitContainerAccessible::childCount() const
{
    return int(children().size());
}

QAccessibleInterface* KitContainerAccessible::child(int index) const
{
    const QList<QWidget*> list = children();
    if (index < 0 || index >= list.size())
        return nullptr;
    return QAccessible::queryAccessibleInterface(list.at(index));
}

int KitContainerAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    if (!child || !child->object())
        return -1;
    return int(children().indexOf(qobject_cast<QWidget*>(child->object())));
}

} // namespace velm
