#include "ui/tour/scenes/ToastDesktopAccessible.h"

#include "ui/meetingtoasts/MeetingToastModel.h"
#include "ui/meetingtoasts/MeetingToastPresenterView.h"
#include "ui/tour/scenes/ToastDesktop.h"

namespace velm {

namespace {

QWidget* shownToast(QWidget* widget)
{
    auto* scene = qobject_cast<ToastDesktop*>(widget);
    return scene && scene->toast().isVisible() ? &scene->presenter() : nullptr;
}

} // namespace

ToastDesktopAccessible::ToastDesktopAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Grouping) {}

QString ToastDesktopAccessible::text(QAccessible::Text type) const
{
    if (type == QAccessible::Name)
        return widget()->accessibleName();
    return QAccessibleWidget::text(type);
}

int ToastDesktopAccessible::childCount() const
{
    return shownToast(widget()) ? 1 : 0;
}

QAccessibleInterface* ToastDesktopAccessible::child(int index) const
{
    QWidget* toast = shownToast(widget());
    return index == 0 && toast ? QAccessible::queryAccessibleInterface(toast) : nullptr;
}

int ToastDesktopAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    QWidget* toast = shownToast(widget());
    return toast && child && child->object() == toast ? 0 : -1;
}

} // namespace velm
