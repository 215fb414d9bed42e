/*
 * Finds the first menu that holds the standard Copy shortcut and triggers the enabled action in it
 * whose shortcut equals the pressed key combination.
 */
#include "ui/kit/EditMenuShortcuts.h"

#include <QAction>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

namespace velm {

namespace {

bool holdsCopy(const QMenu* menu)
{
    const QKeySequence copy(QKeySequence::Copy);
    for (const QAction* action : menu->actions()) {
        // Compares the primary shortcut only; an alternative one on the action does not mark the
        // menu.
        if (action->shortcut() == copy)
            return true;
    }
    return false;
}

} // namespace

bool performEditMenuKeyEquivalent(QMenuBar* menuBar, const QKeyEvent& event)
{
    // Command on the original platform is Control here.
    if (!(event.modifiers() & Qt::ControlModifier) || !menuBar)
        return false;
    for (QAction* item : menuBar->actions()) {
        QMenu* menu = item->menu();
        if (!menu || !holdsCopy(menu))
            continue;
        const QKeySequence pressed(event.keyCombination());
        for (QAction* action : menu->actions()) {
            // A disabled action is passed over and the search goes on. An exact match is required,
            // so a shortcut of several strokes does not fire on one press.
            if (action->isEnabled() && !action->shortcut().isEmpty() &&
                action->shortcut().matches(pressed) == QKeySequence::ExactMatch) {
                action->trigger();
                return true;
            }
        }
        return false; // the Edit menu had nothing for this key
    }
    return false;
}

} // namespace velm
