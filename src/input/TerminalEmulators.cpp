/*
 * Decides which paste chord suits a window by looking its names up in one fixed table. The window
 * class is tried first, then the instance name, then the file name of the executable, and the
 * first name found in the table wins. A window that matches none of them counts as no terminal.
 * The lookup keeps no state apart from the table, which is built on first use.
 */
#include "input/TerminalEmulators.h"

#include "platform/ActiveWindow.h"

#include <QFileInfo>
#include <QHash>

namespace velm {

// The name is lowered before the lookup, so the keys must be written in lower case or they can't
// be found. Whole names are compared: "XTerm" matches "xterm", but "xterm-dev" does not. An empty
// or unknown name gives notTerminal.
TerminalPaste terminalPasteForWindowClass(const QString& windowClassOrInstance)
{
    using enum TerminalPaste;
    // Window classes and instance names, lower case. The one table of terminal emulators.
    static const QHash<QString, TerminalPaste> terminals{
        {QStringLiteral("xterm"), shiftInsertPrimary},
        {QStringLiteral("uxterm"), shiftInsertPrimary},
        {QStringLiteral("urxvt"), shiftInsertPrimary},
        {QStringLiteral("rxvt"), shiftInsertPrimary},
        {QStringLiteral("rxvt-unicode"), shiftInsertPrimary},
        {QStringLiteral("gnome-terminal"), controlShiftV},
        {QStringLiteral("gnome-terminal-server"), controlShiftV},
        {QStringLiteral("org.gnome.terminal"), controlShiftV},
        {QStringLiteral("org.gnome.console"), controlShiftV},
        {QStringLiteral("kgx"), controlShiftV},
        {QStringLiteral("konsole"), controlShiftV},
        {QStringLiteral("org.kde.konsole"), controlShiftV},
        {QStringLiteral("yakuake"), controlShiftV},
        {QStringLiteral("xfce4-terminal"), controlShiftV},
        {QStringLiteral("mate-terminal"), controlShiftV},
        {QStringLiteral("lxterminal"), controlShiftV},
        {QStringLiteral("qterminal"), controlShiftV},
        {QStringLiteral("terminator"), controlShiftV},
        {QStringLiteral("tilix"), controlShiftV},
        {QStringLiteral("com.gexperts.tilix"), controlShiftV},
        {QStringLiteral("alacritty"), controlShiftV},
        {QStringLiteral("kitty"), controlShiftV},
        {QStringLiteral("wezterm"), controlShiftV},
        {QStringLiteral("org.wezfurlong.wezterm"), controlShiftV},
        {QStringLiteral("foot"), controlShiftV},
        {QStringLiteral("st"), controlShiftV},
        {QStringLiteral("st-256color"), controlShiftV},
        {QStringLiteral("terminology"), controlShiftV},
        {QStringLiteral("guake"), controlShiftV},
        {QStringLiteral("tilda"), controlShiftV},
        {QStringLiteral("sakura"), controlShiftV},
        {QStringLiteral("cool-retro-term"), controlShiftV},
        {QStringLiteral("blackbox"), controlShiftV},
    };
    return terminals.value(windowClassOrInstance.toLower(), notTerminal);
}

TerminalPaste terminalPaste(const ActiveWindowInfo& window)
{
    const TerminalPaste byClass = terminalPasteForWindowClass(window.windowClass);
    if (byClass != TerminalPaste::notTerminal)
        return byClass;
    const TerminalPaste byInstance = terminalPasteForWindowClass(window.windowInstance);
    // Without a path there is nothing left to try, and byInstance is then the answer either way.
    // For a window of class "Work" and instance "notes" run from /usr/bin/xterm, both lookups fail
    // and the file name "xterm" gives shiftInsertPrimary.
    if (byInstance != TerminalPaste::notTerminal || window.executablePath.isEmpty())
        return byInstance;
    // A terminal started with a class and name of its own ("xterm -class
    // Work -name notes") is still the same program, with the same bindings.
    return terminalPasteForWindowClass(QFileInfo(window.executablePath).fileName());
}

} // namespace velm
