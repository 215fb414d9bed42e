#pragma once

#include "platform/ActiveWindow.h"
#include "platform/FrontmostApplication.h"
#include "platform/GlobalHotKeys.h"
#include "platform/KeyOutput.h"
#include "platform/KeyStateReader.h"
#include "platform/KeyboardFocusPresence.h"
#include "platform/Pasteboard.h"
#include "platform/PrimarySelection.h"
#include "platform/linux/DesktopSession.h"

#include <memory>

namespace velm {

class AtspiActiveApplication;
class DictationEngine;
class DesktopNotifications;
class EwmhFrontmostApplication;
class PortalGlobalHotKeys;
class PortalKeyOutput;
class ShortcutCommandKeyState;
class UserDefaults;
class WaylandToplevelFocus;
class X11ActiveWindow;

/// The clipboard, key output, hot keys and active-application sources chosen
/// for the desktop session.
struct SessionInputBackends {
    SessionInputBackends();
    ~SessionInputBackends();
    SessionInputBackends(SessionInputBackends&&);
    SessionInputBackends& operator=(SessionInputBackends&&);

    /// The window list of an X11 session, else the accessibility bus.
    std::unique_ptr<X11ActiveWindow> x11ActiveWindow;
    std::unique_ptr<EwmhFrontmostApplication> x11Frontmost;
    std::unique_ptr<AtspiActiveApplication> accessibleFrontmost;
    ActiveWindow* activeWindow = nullptr;
    FrontmostApplicationSource* frontmost = nullptr;
    /// The compositor's list of toplevel windows, where it offers one: it
    /// tells an empty workspace, where the accessibility bus knows only
    /// accessible programs. Null elsewhere (the desktop does not say).
    std::unique_ptr<WaylandToplevelFocus> toplevelFocus;
    /// Whether a paste has a window to land in; null where the desktop
    /// does not say.
    std::unique_ptr<KeyboardFocusPresence> pasteTargetFocus;

    /// The clipboard other programs paste from.
    std::unique_ptr<Pasteboard> pasteboard;
    /// The X11 PRIMARY selection xterm and rxvt paste from; null elsewhere.
    std::unique_ptr<PrimarySelection> primarySelection;
    std::unique_ptr<KeyOutput> keyOutput;
    /// Which keys are down, where the desktop tells (X11); none elsewhere.
    std::unique_ptr<KeyStateReader> keyState;
    std::unique_ptr<GlobalHotKeys> hotKeys;
    bool hotKeysAvailable = false;
    /// On Wayland: the keys of the portal shortcut or of the desktop
    /// shortcut whose command came last; null elsewhere.
    std::unique_ptr<ShortcutCommandKeyState> commandKeys;
    /// Which keys are down as far as this desktop lets us see: the key state
    /// where it tells, else the portal shortcut held; null where neither.
    KeyStateReader* heldKeys() const;
    /// The portal backends among them, to follow the user's answers.
    PortalKeyOutput* portalKeyOutput = nullptr;
    PortalGlobalHotKeys* portalHotKeys = nullptr;
};

/// Puts Qt on the platform plugin qtPlatformFor() picks. Before the
/// application object exists.
void chooseQtPlatform();

/// The session the application runs in: the environment, and on Wayland the
/// portal interfaces and wlroots protocols the desktop offers. Once, at launch.
DesktopSession detectDesktopSession();

/// Builds the backends for `session`. The RemoteDesktop portal's restore
/// token is kept in `defaults`, so the user is asked once.
SessionInputBackends makeSessionInputBackends(const DesktopSession& session, UserDefaults& defaults);

/// A desktop shortcut's command handed `link` over, started at
/// `startedAtMs` (CLOCK_MONOTONIC; -1 when it did not say): its keys may
/// still be held.
void noteShortcutCommand(const SessionInputBackends& backends, const QString& link, qint64 startedAtMs);

/// Starts the portal's keyboard session, where it waited for the user, when
/// the first dictation starts recording; while the desktop asks the user,
/// our windows stay off its dialog.
void startKeyOutputForDictation(const SessionInputBackends& backends, DictationEngine& engine);

/// Tells the user what this desktop does not allow (nothing where all
/// works), and later when they refuse the portal's keyboard or shortcuts.
void tellDesktopSessionLimits(const DesktopSession& session, const SessionInputBackends& backends,
                              DesktopNotifications& notifications);

} // namespace velm
