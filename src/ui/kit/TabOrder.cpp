#include "ui/kit/TabOrder.h"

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

void arrange(const QList<QWidget*>& widgets)
{
    // Qt moves one widget at a time and never one that takes no focus.
    QList<QWidget*> stops;
    for (QWidget* widget : widgets) {
        if (widget && widget->focusPolicy() != Qt::NoFocus && !stops.contains(widget))
            stops << widget;
    }
    for (qsizetype i = 1; i < stops.size(); ++i)
        QWidget::setTabOrder(stops[i - 1], stops[i]);
}

} // namespace velm::TabOrder
