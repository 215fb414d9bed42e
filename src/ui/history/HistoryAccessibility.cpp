#include "ui/history/HistoryAccessibility.h"

#include "ui/history/HistoryListView.h"
#include "ui/history/ScrollableContent.h"
#include "ui/kit/KitAccessibility.h"

#include <QAccessibleWidget>

namespace velm {

namespace {

QAccessibleInterface* makePage(QObject* object)
{
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Pane);
}

QAccessibleInterface* makeList(QObject* object)
{
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::List);
}

} // namespace

void registerHistoryAccessibility()
{
    static const bool registered = [] {
        KitAccessibility::registerInterface(HistoryListView::staticMetaObject.className(), &makePage);
        KitAccessibility::registerInterface(ScrollableContent::staticMetaObject.className(), &makeList);
        return true;
    }();
    Q_UNUSED(registered);
}

} // namespace velm
