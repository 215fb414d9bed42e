#pragma once

class QKeyEvent;
class QMenuBar;

namespace velm {

/// Sends a Control-key event straight to the Edit menu of `menuBar` (the
/// first menu, in menu-bar order, holding an action with the standard Copy
/// shortcut): when one of that menu's enabled actions has the event's key
/// sequence, it is triggered and the answer is true. Events without Control,
/// a missing menu bar, or no such menu answer false. Used by key filters that
/// swallow key events the menu should still see.
bool performEditMenuKeyEquivalent(QMenuBar* menuBar, const QKeyEvent& event);

} // namespace velm
