#include "input/TerminalEmulators.h"

#include "platform/ActiveWindow.h"

#include <QSet>

namespace velm {

bool isTerminalEmulatorWindowClass(const QString& windowClassOrInstance)
{
    // Window classes and instance names, lower case. The one table of terminal emulators.
    static const QSet<QString> terminals{
        QStringLiteral("xterm"),
        QStringLiteral("uxterm"),
        QStringLiteral("gnome-terminal"),
        QStringLiteral("gnome-terminal-server"),
        QStringLiteral("org.gnome.terminal"),
        QStringLiteral("org.gnome.console"),
        QStringLiteral("kgx"),
        QStringLiteral("konsole"),
        QStringLiteral("org.kde.konsole"),
        QStringLiteral("yakuake"),
        QStringLiteral("xfce4-terminal"),
        QStringLiteral("mate-terminal"),
        QStringLiteral("lxterminal"),
        QStringLiteral("qterminal"),
        QStringLiteral("terminator"),
        QStringLiteral("tilix"),
        QStringLiteral("com.gexperts.tilix"),
        QStringLiteral("alacritty"),
        QStringLiteral("kitty"),
        QStringLiteral("wezterm"),
        QStringLiteral("org.wezfurlong.wezterm"),
        QStringLiteral("foot"),
        QStringLiteral("urxvt"),
        QStringLiteral("rxvt"),
        QStringLiteral("st"),
        QStringLiteral("st-256color"),
        QStringLiteral("terminology"),
        QStringLiteral("guake"),
        QStringLiteral("tilda"),
        QStringLiteral("sakura"),
        QStringLiteral("cool-retro-term"),
        QStringLiteral("blackbox"),
    };
    return terminals.contains(windowClassOrInstance.toLower());
}

bool isTerminalEmulatorWindow(const ActiveWindowInfo& window)
{
    return isTerminalEmulatorWindowClass(window.windowClass) || isTerminalEmulatorWindowClass(window.windowInstance);
}

} // namespace velm
