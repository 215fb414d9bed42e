#pragma once

namespace velm {

/// Registers the interfaces of the History page's own focusable widgets
/// with the kit's factory (once): the page, which takes the focus for its
/// keys, reads as a pane; the day list reads as a list of its rows; the
/// painted copy buttons read as push buttons.
void registerHistoryAccessibility();

} // namespace velm
