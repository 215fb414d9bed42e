#pragma once

#include "platform/linux/WaylandClientConnection.h"

#include <QDBusConnection>
#include <QProcessEnvironment>
#include <QString>

#include <optional>

namespace velm {

/// What kind of display session the application was started in.
enum class DisplaySessionKind {
    x11,
    /// A Wayland session with its socket: native Wayland clients and portals.
    wayland,
    /// A Wayland session the application reaches only through XWayland: X11
    /// grabs, XTest and the X11 window list see none of the native windows.
    xwaylandOnly,
    /// No display at all (a console, a test without a server).
    none,
};

/// The desktop portal interfaces this session offers.
struct PortalInterfaces {
    bool remoteDesktop = false;
    bool globalShortcuts = false;
    friend bool operator==(const PortalInterfaces&, const PortalInterfaces&) = default;
};

/// How keys reach the focused application.
enum class KeyOutputRoute { xtest, remoteDesktopPortal, virtualKeyboard, none };
/// How the application writes the clipboard other programs paste from.
enum class ClipboardRoute {
    /// Qt's clipboard on X11, and on XWayland where the compositor offers no
    /// data control (the compositor bridges it, as GNOME's does).
    toolkit,
    /// The data-control protocol, which needs no keyboard focus: in every
    /// Wayland session whose compositor offers it, whatever Qt runs on.
    dataControl,
    /// Qt on Wayland without data control: the compositor takes a clipboard
    /// only from the focused program, so a background write cannot work.
    none,
};
/// How the global shortcuts reach us.
enum class ShortcutRoute { x11Grab, globalShortcutsPortal, desktopBinding };
/// Where the frontmost application is read from.
enum class FrontmostRoute { x11WindowList, accessibility };

/// The session and the backends chosen for it, decided once at launch.
struct DesktopSession {
    DisplaySessionKind kind = DisplaySessionKind::none;
    PortalInterfaces portals;
    /// An X server (XWayland in a Wayland session) is reachable at DISPLAY.
    bool x11DisplayAvailable = false;
    /// The wlroots protocols the compositor offers (Wayland sessions only).
    WaylandGlobals waylandGlobals;
    /// The desktop opens new windows at the screen's centre (KDE Plasma's
    /// KWin): a window of ours that stays up belongs elsewhere.
    bool opensWindowsCentred = false;

    KeyOutputRoute keyOutputRoute() const;
    ClipboardRoute clipboardRoute() const;
    ShortcutRoute shortcutRoute() const;
    FrontmostRoute frontmostRoute() const;
    /// The Qt platform plugin for the application's own windows: X11
    /// wherever an X server is reachable, since a Wayland compositor lets no
    /// client place its windows (and, without data control, lets only the
    /// focused client set the clipboard); Wayland where there is no XWayland.
    QString qtPlatform() const;
    /// One sentence for the user about what this desktop does not allow;
    /// empty when everything works.
    QString limitations() const;
    /// The command a desktop's own key binding runs: the program hands the
    /// link to the running instance in milliseconds, display or not. It names
    /// the command by its full path, the one beside the running program (else
    /// on PATH): a desktop runs its shortcuts with a PATH of its own.
    static QString bindingCommand(const QString& programFolder = {});
};

/// The display session kind the environment names (XDG_SESSION_TYPE,
/// WAYLAND_DISPLAY, DISPLAY).
DisplaySessionKind displaySessionKind(const QProcessEnvironment& environment);
/// The session the environment names, without its portals.
DesktopSession desktopSessionFromEnvironment(const QProcessEnvironment& environment);
/// The QT_QPA_PLATFORM to run the program's windows on, none to keep the
/// environment's. VELMORANDINE_QT_PLATFORM, when set, is taken as it is;
/// else the session's choice (DesktopSession::qtPlatform) where
/// QT_QPA_PLATFORM is unset, and XWayland where it names Wayland while
/// XWayland is reachable: on Qt's Wayland plugin GNOME and KDE Plasma give
/// every new window of ours the keyboard focus, whatever its flags.
std::optional<QString> qtPlatformFor(const QProcessEnvironment& environment);

/// Which portal interfaces the desktop portal on `bus` offers: each one's
/// "version" property answers. Blocks for at most `timeoutMs` per interface;
/// called once at launch.
PortalInterfaces probePortalInterfaces(QDBusConnection bus, int timeoutMs = 1500);

} // namespace velm
