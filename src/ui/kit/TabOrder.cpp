#include "ui/kit/TabOrder.h"

#include <QSet>
#include <QWidget>

namespace velm::TabOrder {

QList<QWidget*> chainOf(QWidget* container)
{
    QList<QWidget*> chain;
    if (!container)
        return chain;
    chain << container;
    for (QWidget* widget = container->nextInFocusChain(); widget && widget != container;
         widget = widget->nextInFocusChain()) {
        if (container->isAncestorOf(widget))
            chain << widget;
    }
    return chain;
}

QList<QWidget*> madeOrderOf(QWidget* container)
{
    QList<QWidget*> widgets;
    if (!container)
        return widgets;
    widgets << container;
    // Depth first, each parent's children in the order they were made: the
    // order Qt puts new widgets in its chain.
    widgets << container->findChildren<QWidget*>();
    return widgets;
}

namespace {

/// The next widget after `widget` in the chain that takes any focus.
QWidget* nextStop(QWidget* widget)
{
    for (QWidget* next = widget->nextInFocusChain(); next && next != widget; next = next->nextInFocusChain()) {
        if (next->focusPolicy() != Qt::NoFocus)
            return next;
    }
    return nullptr;
}

} // namespace

void arrange(const QList<QWidget*>& widgets)
{
    // Qt moves one widget at a time and never one that takes no focus.
    // A page lists thousands of widgets: each is looked up in a set, not in the list.
    QList<QWidget*> stops;
    QSet<QWidget*> listed;
    listed.reserve(widgets.size());
    for (QWidget* widget : widgets) {
        if (widget && widget->focusPolicy() != Qt::NoFocus && !listed.contains(widget)) {
            listed.insert(widget);
            stops << widget;
        }
    }
    for (qsizetype i = 1; i < stops.size(); ++i) {
        if (nextStop(stops[i - 1]) != stops[i])
            QWidget::setTabOrder(stops[i - 1], stops[i]);
    }
}

} // namespace velm::TabOrder
