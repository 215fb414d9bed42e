#pragma once

#include <QString>

namespace velm {

struct ActiveWindowInfo;

/// What a terminal emulator's stock key bindings paste with. Terminals read
/// Control+V and Control+C as keys of the program inside (Control+C
/// interrupts it), so none of them gets the toolkit chords.
enum class TerminalPaste {
    notTerminal,
    /// Control+Shift+V pastes the clipboard (VTE terminals, kitty, alacritty, Konsole...).
    controlShiftV,
    /// Only Shift+Insert pastes, and it pastes the PRIMARY selection; the
    /// shifted control chords reach the program as control characters
    /// (xterm, rxvt-unicode with no translations of the user's).
    shiftInsertPrimary,
};

/// By the window's class or instance name, else by the program behind it.
TerminalPaste terminalPaste(const ActiveWindowInfo& window);
TerminalPaste terminalPasteForWindowClass(const QString& windowClassOrInstance);

} // namespace velm
