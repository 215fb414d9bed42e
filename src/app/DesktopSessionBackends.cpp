/*
 * Turns the detected desktop session into working input backends and ties them to dictation and
 * the user's notices. The session's route methods decide which clipboard, key output and shortcut
 * classes are built, and the resulting struct owns them beside raw pointers into the same objects.
 * The later functions only borrow that struct. Signal handlers here capture the user defaults and
 * the notifications by reference, so both must outlive the backends.
 */
#include "app/DesktopSessionBackends.h"

#include "app/PasteTargetFocus.h"
#include "app/PortalDialogClearance.h"
#include "dictation/DictationEngine.h"
#include "platform/DesktopNotifications.h"
#include "platform/linux/AtspiActiveApplication.h"
#include "platform/linux/EwmhFrontmostApplication.h"
#include "platform/linux/PortalGlobalHotKeys.h"
#include "platform/linux/PortalKeyOutput.h"
#include "platform/linux/QtClipboardPasteboard.h"
#include "platform/linux/QtPrimarySelection.h"
#include "platform/linux/ShortcutCommandKeyState.h"
#include "platform/linux/UnavailableKeyOutput.h"
#include "platform/linux/WaylandDataControlPasteboard.h"
#include "platform/linux/WaylandToplevelFocus.h"
#include "platform/linux/WaylandVirtualKeyboardOutput.h"
#include "platform/linux/X11ActiveWindow.h"
#include "platform/linux/X11GlobalHotKeys.h"
#include "platform/linux/X11KeyStateReader.h"
#include "platform/linux/X11KeyboardFocusPresence.h"
#include "platform/linux/XTestKeyOutput.h"
#include "util/Logger.h"
#include "util/UserDefaults.h"

#include <QDBusConnection>
#include <QProcessEnvironment>

namespace velm {

namespace {
// Read when the portal key output is built and written whenever the portal hands out a new token.
// Under another name the stored token would no longer be found.
const QString kRestoreTokenKey = QStringLiteral("remoteDesktopRestoreToken");
} // namespace

// Defaulted here and not in the header, which only forward-declares several of the owned classes:
// destroying a unique_ptr needs the complete type. A move leaves the heap objects where they are,
// so the raw pointers stay valid in the target; the source keeps copies of them and must not be
// used afterwards.
SessionInputBackends::SessionInputBackends() = default;
SessionInputBackends::~SessionInputBackends() = default;
SessionInputBackends::SessionInputBackends(SessionInputBackends&&) = default;
SessionInputBackends& SessionInputBackends::operator=(SessionInputBackends&&) = default;

// The result is borrowed from the struct and may be null. The order matters: commandKeys was
// itself given portalHotKeys, so it goes before the bare portal, which answers only where neither
// of the others was built.
KeyStateReader* SessionInputBackends::heldKeys() const
{
    if (keyState)
        return keyState.get();
    if (commandKeys)
        return commandKeys.get();
    return portalHotKeys;
}

void chooseQtPlatform()
{
    // Qt reads this variable while the application object is constructed, so a later call has no
    // effect. With no platform picked, the environment stays as the user set it.
    if (const std::optional<QString> platform = qtPlatformFor(QProcessEnvironment::systemEnvironment()))
        qputenv("QT_QPA_PLATFORM", platform->toLocal8Bit());
}

DesktopSession detectDesktopSession()
{
    DesktopSession session = desktopSessionFromEnvironment(QProcessEnvironment::systemEnvironment());
    // A plain X11 session skips both probes and so waits for neither D-Bus nor a compositor at
    // launch. XWayland-only sessions ask for the portals but not for the Wayland globals.
    if (session.kind == DisplaySessionKind::wayland || session.kind == DisplaySessionKind::xwaylandOnly)
        session.portals = probePortalInterfaces(QDBusConnection::sessionBus());
    if (session.kind == DisplaySessionKind::wayland)
        session.waylandGlobals = WaylandClientConnection::probe();
    return session;
}

SessionInputBackends makeSessionInputBackends(const DesktopSession& session, UserDefaults& defaults)
{
    SessionInputBackends backends;
    // Both branches set activeWindow and frontmost, so neither is null in the struct returned. In
    // the other branch one accessibility object fills both roles.
    if (session.frontmostRoute() == FrontmostRoute::x11WindowList) {
        backends.x11ActiveWindow = std::make_unique<X11ActiveWindow>();
        backends.x11Frontmost = std::make_unique<EwmhFrontmostApplication>();
        backends.activeWindow = backends.x11ActiveWindow.get();
        backends.frontmost = backends.x11Frontmost.get();
        // The window manager tells a bare desktop or an empty workspace,
        // where keys would paste into whatever window is focused next.
        if (session.kind == DisplaySessionKind::x11)
            backends.pasteTargetFocus = std::make_unique<X11KeyboardFocusPresence>();
    } else {
        backends.accessibleFrontmost = std::make_unique<AtspiActiveApplication>();
        backends.activeWindow = backends.accessibleFrontmost.get();
        backends.frontmost = backends.accessibleFrontmost.get();
    }
    if (session.kind == DisplaySessionKind::wayland) {
        auto toplevels = std::make_unique<WaylandToplevelFocus>();
        logMessage(toplevels->isAvailable()
                       ? "The compositor lists its windows: a paste with no window focused is held back"
                       : "The compositor does not list its windows");
        // PasteTargetFocus keeps working on the toplevel object after the move, since only its
        // ownership changes hands. The struct declares toplevelFocus before pasteTargetFocus, so
        // the user of the list is destroyed before the list; keep that order. Without a window
        // list the object is dropped here and pasteTargetFocus stays null.
        if (toplevels->isAvailable()) {
            backends.pasteTargetFocus = std::make_unique<PasteTargetFocus>(*toplevels);
            backends.toplevelFocus = std::move(toplevels);
        }
    }
    switch (session.clipboardRoute()) {
    case ClipboardRoute::toolkit:
        backends.pasteboard = std::make_unique<QtClipboardPasteboard>();
        if (session.kind == DisplaySessionKind::x11)
            backends.primarySelection = std::make_unique<QtPrimarySelection>();
        break;
    // Without data control this one refuses every write, which the user
    // was told at launch, rather than a toolkit write the compositor drops.
    case ClipboardRoute::dataControl:
    case ClipboardRoute::none: backends.pasteboard = std::make_unique<WaylandDataControlPasteboard>(); break;
    }
    switch (session.keyOutputRoute()) {
    case KeyOutputRoute::xtest:
        backends.keyOutput = std::make_unique<XTestKeyOutput>();
        // The only route that fills keyState; elsewhere heldKeys() falls through to the other
        // sources.
        backends.keyState = std::make_unique<X11KeyStateReader>();
        break;
    case KeyOutputRoute::virtualKeyboard: {
        auto keyboard = std::make_unique<WaylandVirtualKeyboardOutput>();
        if (keyboard->isAvailable())
            backends.keyOutput = std::move(keyboard);
        else
            backends.keyOutput = std::make_unique<UnavailableKeyOutput>();
        break;
    }
    case KeyOutputRoute::remoteDesktopPortal: {
        auto portal =
            std::make_unique<PortalKeyOutput>(QDBusConnection::sessionBus(), defaults.stringValue(kRestoreTokenKey));
        // Connected before start(), so a token that arrives while the session starts is saved too.
        // The portal is the context object, which ends the connection when it is destroyed.
        QObject::connect(portal.get(), &PortalKeyOutput::restoreTokenChanged, portal.get(),
                         [&defaults](const QString& token) { defaults.setValue(kRestoreTokenKey, token); });
        // Asking, or the desktop's notice that a remote session started, at
        // every launch would be unasked for: a session that needs the user
        // waits for the first dictation.
        if (portal->canStartUnasked())
            portal->start();
        // Taken before the move below, which leaves the local pointer null.
        backends.portalKeyOutput = portal.get();
        backends.keyOutput = std::move(portal);
        break;
    }
    // XTest would reach only XWayland windows, or a window that no longer
    // has the focus: the text stays on the clipboard instead.
    case KeyOutputRoute::none: backends.keyOutput = std::make_unique<UnavailableKeyOutput>(); break;
    }

    switch (session.shortcutRoute()) {
    case ShortcutRoute::globalShortcutsPortal: {
        auto portal = std::make_unique<PortalGlobalHotKeys>(QDBusConnection::sessionBus());
        portal->start();
        backends.portalHotKeys = portal.get();
        backends.hotKeys = std::move(portal);
        // Set without waiting for the desktop's answer; a refusal reaches the user through
        // tellDesktopSessionLimits().
        backends.hotKeysAvailable = true;
        break;
    }
    case ShortcutRoute::x11Grab:
    case ShortcutRoute::desktopBinding:
        // Without the portal, X11 grabs still fire while an XWayland window
        // has the focus; the desktop's own binding covers the rest.
        if (session.kind != DisplaySessionKind::none) {
            auto x11 = std::make_unique<X11GlobalHotKeys>();
            // True in an X11 session, false under Wayland, where a grab sees keys only while an
            // XWayland window has the focus.
            x11->setReachesEveryWindow(session.kind == DisplaySessionKind::x11);
            backends.hotKeysAvailable = x11->isAvailable();
            if (backends.hotKeysAvailable) {
                backends.hotKeys = std::move(x11);
                break;
            }
        }
        backends.hotKeys = std::make_unique<UnavailableGlobalHotKeys>();
        break;
    }
    if (session.kind == DisplaySessionKind::wayland) {
        // XWayland sees the keys while one of its windows has the keyboard.
        std::unique_ptr<KeyStateReader> xwayland;
        if (!qEnvironmentVariableIsEmpty("DISPLAY"))
            xwayland = std::make_unique<X11KeyStateReader>();
        // The wlroots virtual keyboard's modifiers are its own: a Ctrl+Alt
        // still held on the user's keyboard does not join our Ctrl+V.
        const auto ourKeys = session.keyOutputRoute() == KeyOutputRoute::virtualKeyboard
                                 ? ShortcutCommandKeyState::OurKeys::ownModifiers
                                 : ShortcutCommandKeyState::OurKeys::joinHeldKeys;
        // Must come after the shortcut switch, which sets portalHotKeys; that pointer is null on
        // the other routes, as the XWayland reader is without DISPLAY. The struct declares
        // commandKeys after hotKeys, so it is destroyed before the portal it points to.
        backends.commandKeys =
            std::make_unique<ShortcutCommandKeyState>(backends.portalHotKeys, std::move(xwayland), ourKeys);
    }
    return backends;
}

void noteShortcutCommand(const SessionInputBackends& backends, const QString& link, qint64 startedAtMs)
{
    if (backends.commandKeys && startedAtMs >= 0 && link.contains(QLatin1String("://record")))
        backends.commandKeys->commandStarted(startedAtMs);
}

void startKeyOutputForDictation(const SessionInputBackends& backends, DictationEngine& engine)
{
    PortalKeyOutput* keys = backends.portalKeyOutput;
    if (!keys)
        return;
    // Every change to recording asks again, not just the first, so startIfIdle() has to cope with
    // a session that already runs.
    QObject::connect(&engine, &DictationEngine::currentStateChanged, keys, [keys](RecordingState state) {
        if (state == RecordingState::recording)
            keys->startIfIdle();
    });
    // The desktop's question opens under our always-on-top windows otherwise.
    auto* clearance = new PortalDialogClearance(*keys, keys);
    QObject::connect(keys, &PortalKeyOutput::stateChanged, clearance, &PortalDialogClearance::update);
}

void tellDesktopSessionLimits(const DesktopSession& session, const SessionInputBackends& backends,
                              DesktopNotifications& notifications)
{
    const QString title = QStringLiteral("Some features need your desktop's help");
    const QString limits = session.limitations();
    if (!limits.isEmpty())
        notifications.show({title, limits, {}});
    if (auto* keys = backends.portalKeyOutput) {
        // Refused and closed share one message, because in both cases the text can only be pasted
        // by hand.
        auto tell = [&notifications, title](PortalKeyOutput::State state) {
            if (state == PortalKeyOutput::State::refused || state == PortalKeyOutput::State::closed)
                notifications.show({title,
                                    QStringLiteral("Velmorandine may not type into other windows, so your text "
                                                   "stays on the clipboard: paste it with Ctrl+V. Restart "
                                                   "Velmorandine to be asked again."),
                                    {}});
        };
        // The portal may have been started while the backends were built, so a refusal can precede
        // this call and its signal would be missed. The connection below covers later ones.
        if (keys->state() == PortalKeyOutput::State::refused)
            tell(keys->state());
        QObject::connect(keys, &PortalKeyOutput::stateChanged, keys, tell);
    }
    if (auto* hotKeys = backends.portalHotKeys) {
        auto tell = [&notifications, title] {
            notifications.show({title,
                                QStringLiteral("Your desktop did not set Velmorandine's shortcuts. Bind a key to "
                                               "the command \"%1\" in your desktop's keyboard settings instead.")
                                    .arg(DesktopSession::bindingCommand()),
                                {}});
        };
        // Same reason as for the keyboard: the shortcuts portal was started before anyone
        // listened.
        if (hotKeys->state() == PortalGlobalHotKeys::State::refused)
            tell();
        QObject::connect(hotKeys, &PortalGlobalHotKeys::bindingFailed, hotKeys, tell);
        QObject::connect(hotKeys, &PortalGlobalHotKeys::stateChanged, hotKeys,
                         [tell](PortalGlobalHotKeys::State state) {
                             if (state == PortalGlobalHotKeys::State::refused)
                                 tell();
                         });
    }
}

} // namespace velm
