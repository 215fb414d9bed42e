/*
 * Builds its state from scratch, so invisible is the only flag set, whatever the widget's own
 * state.
 */
#include "ui/kit/KitDecorativeAccessible.h"

namespace velm {

KitDecorativeAccessible::KitDecorativeAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::NoRole) {}

QAccessible::State KitDecorativeAccessible::state() const
{
    QAccessible::State s;
    s.invisible = true;
    return s;
}

} // namespace velm
