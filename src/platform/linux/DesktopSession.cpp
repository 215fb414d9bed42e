/*
 * Works out from environment variables what display session the program runs in, and derives from
 * it how keys, clipboard, shortcuts and the frontmost application are handled. The routes are
 * computed on each call from the session's fields, so portals and Wayland globals must be filled
 * in before the routes are asked for. The user-facing limitations text is built from those same
 * routes, which keeps it in step with them.
 */
#include "platform/linux/DesktopSession.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

namespace velm {

namespace {
const QString kProbedPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kProbedPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");

bool portalOffers(QDBusConnection& bus, const QString& interface, int timeoutMs)
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(kProbedPortalService, kProbedPortalPath,
                                       QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    // Reading the version property tests for the interface without starting a portal request; only
    // the presence of an answer counts, not its number.
    call << interface << QStringLiteral("version");
    const QDBusMessage reply = bus.call(call, QDBus::Block, timeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty();
}
} // namespace

QString DesktopSession::bindingCommand(const QString& programFolder)
{
    // An empty folder stands for the running program's own, which needs a QCoreApplication to
    // exist.
    const QString folder = programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : programFolder;
    const QFileInfo beside(QDir(folder).filePath(QStringLiteral("velmorandine")));
    QString command = beside.isFile() && beside.isExecutable()
                          ? beside.absoluteFilePath()
                          : QStandardPaths::findExecutable(QStringLiteral("velmorandine"));
    // The bare name is the last resort, leaving the lookup to the desktop's own PATH.
    if (command.isEmpty())
        command = QStringLiteral("velmorandine");
    // Desktops split the command line as a shell would.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_./+-]+$"));
    // Inside single quotes only the quote itself is special, so each one becomes '\'' (close,
    // escaped quote, reopen). "/opt/my apps/velmorandine" is merely wrapped in quotes because of
    // its space.
    if (!plain.match(command).hasMatch())
        command = QLatin1Char('\'') + QString(command).replace(QLatin1Char('\''), QStringLiteral("'\\''")) +
                  QLatin1Char('\'');
    return command + QStringLiteral(" velmorandine://record");
}

DisplaySessionKind displaySessionKind(const QProcessEnvironment& environment)
{
    const QString type = environment.value(QStringLiteral("XDG_SESSION_TYPE")).toLower();
    const bool hasWaylandSocket = !environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty();
    const bool hasX11Display = !environment.value(QStringLiteral("DISPLAY")).isEmpty();
    // A Wayland socket alone does not decide: with type "x11" and both displays set, the test
    // fails and the session counts as x11. With type "tty" and no DISPLAY it is wayland.
    if (hasWaylandSocket && (type == QLatin1String("wayland") || type.isEmpty() || !hasX11Display))
        return DisplaySessionKind::wayland;
    // Reached with type "wayland" only when there is no Wayland socket, so DISPLAY can lead to
    // nothing but XWayland.
    if (type == QLatin1String("wayland"))
        return hasX11Display ? DisplaySessionKind::xwaylandOnly : DisplaySessionKind::none;
    if (hasX11Display)
        return DisplaySessionKind::x11;
    return DisplaySessionKind::none;
}

KeyOutputRoute DesktopSession::keyOutputRoute() const
{
    switch (kind) {
    case DisplaySessionKind::x11: return KeyOutputRoute::xtest;
    case DisplaySessionKind::wayland:
    case DisplaySessionKind::xwaylandOnly:
        // XTest reaches only XWayland windows there; the portal asks the user
        // once and reaches every window; a wlroots compositor takes a
        // virtual keyboard without asking.
        if (portals.remoteDesktop)
            return KeyOutputRoute::remoteDesktopPortal;
        // The virtual keyboard needs a native Wayland connection, so xwaylandOnly gets none here
        // even if the global is set.
        return kind == DisplaySessionKind::wayland && waylandGlobals.virtualKeyboard ? KeyOutputRoute::virtualKeyboard
                                                                                     : KeyOutputRoute::none;
    case DisplaySessionKind::none: return KeyOutputRoute::none;
    }
    // Reached only by a value outside the enumerators. Without a default case, compilers can warn
    // when a new kind is not handled.
    return KeyOutputRoute::none;
}

ClipboardRoute DesktopSession::clipboardRoute() const
{
    // In a Wayland session the clipboard a Wayland field pastes from is the
    // compositor's, also while our windows are on XWayland: sway hands an X11
    // selection to Wayland windows only while an X11 window has the focus.
    if (kind == DisplaySessionKind::wayland && waylandGlobals.dataControl)
        return ClipboardRoute::dataControl;
    // Only a Wayland session without an X display gives "wayland" here; every other case writes
    // through Qt on xcb.
    return qtPlatform() == QLatin1String("wayland") ? ClipboardRoute::none : ClipboardRoute::toolkit;
}

ShortcutRoute DesktopSession::shortcutRoute() const
{
    if (kind == DisplaySessionKind::x11)
        return ShortcutRoute::x11Grab;
    if (kind == DisplaySessionKind::none)
        return ShortcutRoute::desktopBinding;
    // Both Wayland kinds come here, since the portal is reached over D-Bus and needs no Wayland
    // socket.
    return portals.globalShortcuts ? ShortcutRoute::globalShortcutsPortal : ShortcutRoute::desktopBinding;
}

FrontmostRoute DesktopSession::frontmostRoute() const
{
    return kind == DisplaySessionKind::x11 ? FrontmostRoute::x11WindowList : FrontmostRoute::accessibility;
}

QString DesktopSession::qtPlatform() const
{
    // A session without any display also yields "xcb", so qtPlatformFor checks for that kind
    // before using this value.
    return kind == DisplaySessionKind::wayland && !x11DisplayAvailable ? QStringLiteral("wayland")
                                                                       : QStringLiteral("xcb");
}

DesktopSession desktopSessionFromEnvironment(const QProcessEnvironment& environment)
{
    // Portals and Wayland globals keep their defaults, so until a caller fills them in, a Wayland
    // session reports no key output route.
    DesktopSession session;
    session.kind = displaySessionKind(environment);
    session.x11DisplayAvailable = !environment.value(QStringLiteral("DISPLAY")).isEmpty();
    // XDG_CURRENT_DESKTOP is a colon-separated list, so whole items are compared: "ubuntu:GNOME"
    // gives false, "kde" gives true.
    session.opensWindowsCentred = environment.value(QStringLiteral("XDG_CURRENT_DESKTOP"))
                                      .split(QLatin1Char(':'))
                                      .contains(QStringLiteral("KDE"), Qt::CaseInsensitive);
    return session;
}

std::optional<QString> qtPlatformFor(const QProcessEnvironment& environment)
{
    const QString ours = environment.value(QStringLiteral("VELMORANDINE_QT_PLATFORM"));
    if (!ours.isEmpty())
        return ours;
    const DesktopSession session = desktopSessionFromEnvironment(environment);
    // The test is for presence, not content: a QT_QPA_PLATFORM that is set but empty counts as the
    // environment's choice and is left alone.
    if (!environment.contains(QStringLiteral("QT_QPA_PLATFORM")))
        return session.kind == DisplaySessionKind::none ? std::nullopt : std::optional(session.qtPlatform());
    // Sessions export "wayland" (or "wayland;xcb") for every Qt program.
    const bool namesWayland =
        environment.value(QStringLiteral("QT_QPA_PLATFORM")).startsWith(QLatin1String("wayland"), Qt::CaseInsensitive);
    // "wayland;xcb" with DISPLAY set becomes "xcb". A value such as "offscreen" is kept, and so is
    // "wayland" when no X display could replace it.
    if (namesWayland && session.kind == DisplaySessionKind::wayland && session.x11DisplayAvailable)
        return QStringLiteral("xcb");
    return std::nullopt;
}

QString DesktopSession::limitations() const
{
    QStringList parts;
    if (shortcutRoute() == ShortcutRoute::desktopBinding && kind != DisplaySessionKind::x11)
        parts << QStringLiteral("This desktop does not let applications set global shortcuts: bind a key to "
                                "the command \"%1\" in your desktop's keyboard settings.")
                     .arg(bindingCommand());
    // The narrower XWayland case must come first, because the general branch below would also
    // match it and promise a clipboard that native windows may not see.
    if (keyOutputRoute() == KeyOutputRoute::none && kind == DisplaySessionKind::xwaylandOnly &&
        clipboardRoute() == ClipboardRoute::toolkit)
        parts << QStringLiteral("This desktop does not let applications type into other windows, and "
                                "Velmorandine reaches only the clipboard of X11 (XWayland) windows: paste your "
                                "text there, or copy it from the history window.");
    else if (keyOutputRoute() == KeyOutputRoute::none && kind != DisplaySessionKind::none)
        parts << QStringLiteral("This desktop does not let applications type into other windows: your text is "
                                "left on the clipboard for you to paste.");
    // This holds only in a Wayland session with neither data control nor an X display.
    if (clipboardRoute() == ClipboardRoute::none)
        parts << QStringLiteral("This desktop does not let applications in the background use the clipboard: "
                                "Velmorandine cannot paste your dictated text; copy it from the history window.");
    return parts.join(QLatin1Char(' '));
}

PortalInterfaces probePortalInterfaces(QDBusConnection bus, int timeoutMs)
{
    PortalInterfaces interfaces;
    // Without a bus there is nothing to ask, and both interfaces stay false.
    if (!bus.isConnected())
        return interfaces;
    // The probes run one after the other, so with the default of 1500 ms a silent portal can hold
    // the caller for about 3 seconds.
    interfaces.remoteDesktop = portalOffers(bus, QStringLiteral("org.freedesktop.portal.RemoteDesktop"), timeoutMs);
    interfaces.globalShortcuts = portalOffers(bus, QStringLiteral("org.freedesktop.portal.GlobalShortcuts"), timeoutMs);
    return interfaces;
}

} // namespace velm
