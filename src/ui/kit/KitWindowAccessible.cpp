#include "ui/kit/KitWindowAccessible.h"

#include <QDialog>
#include <QGuiApplication>
#include <QWidget>

namespace velm {

namespace {

QAccessible::Role windowRole(const QWidget* window)
{
    return qobject_cast<const QDialog*>(window) || window->windowType() == Qt::Dialog ||
                   window->windowType() == Qt::Sheet
               ? QAccessible::Dialog
               : QAccessible::Window;
}

} // namespace

KitWindowAccessible::KitWindowAccessible(QWidget* window) : KitContainerAccessible(window, windowRole(window)) {}

bool KitWindowAccessible::describes(const QWidget* widget, const QString& className)
{
    if (!widget || !widget->isWindow())
        return false;
    switch (widget->windowType()) {
    case Qt::Popup:
    case Qt::ToolTip:
    case Qt::SplashScreen: return false;
    default: break;
    }
    // Asked for the most derived class first: that one decides. Qt's own
    // windows (message boxes, file dialogs, menus) keep Qt's description.
    if (className != QLatin1String(widget->metaObject()->className()))
        return false;
    if (className == QLatin1String("QWidget"))
        return true;
    // Only plain windows: one built on a Qt control (a button, a label, a
    // scroll area) keeps what Qt tells of that control.
    const QMetaObject* meta = widget->metaObject();
    while (meta && !QLatin1String(meta->className()).startsWith(QLatin1Char('Q')))
        meta = meta->superClass();
    return meta == &QWidget::staticMetaObject || meta == &QDialog::staticMetaObject;
}

QString KitWindowAccessible::text(QAccessible::Text t) const
{
    if (t != QAccessible::Name)
        return KitContainerAccessible::text(t);
    const QWidget* window = widget();
    if (const QString name = window->accessibleName(); !name.isEmpty())
        return name;
    QString title = window->windowTitle();
    title.remove(QLatin1String("[*]"));
    title = title.trimmed();
    // A title that repeats the object name is the window's identifier for
    // window rules and tools, not a name for people: the shown content's
    // name stands in for it.
    if (!title.isEmpty() && title != window->objectName())
        return title;
    for (QObject* object : window->children()) {
        const auto* child = qobject_cast<const QWidget*>(object);
        if (child && !child->isWindow() && child->isVisibleTo(window) && !child->accessibleName().isEmpty())
            return child->accessibleName();
    }
    return QGuiApplication::applicationDisplayName();
}

} // namespace velm
