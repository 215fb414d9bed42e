#pragma once

#include "platform/GlobalHotKeys.h"
#include "platform/linux/X11Display.h"

#include <QList>

#include <optional>

class QSocketNotifier;

namespace velm {

/// Hot keys as passive key grabs on the root window (XGrabKey), one grab per
/// Num Lock and Caps Lock variant so that those locks do not break them. XKB's
/// detectable auto-repeat makes a held key one press and one release.
class X11GlobalHotKeys final : public GlobalHotKeys {
    Q_OBJECT
public:
    explicit X11GlobalHotKeys(const QString& displayName = {}, QObject* parent = nullptr);
    ~X11GlobalHotKeys() override;

    bool isAvailable() const { return m_display.isOpen(); }
    /// In a Wayland session the grabs fire only while an XWayland window has
    /// the focus: no key the user could count on, so none is told.
    void setReachesEveryWindow(bool reaches) { m_reachesEveryWindow = reaches; }

    bool grab(quint16 virtualKeyCode, int carbonModifiers, QString* error = nullptr) override;
    void ungrab(quint16 virtualKeyCode, int carbonModifiers) override;
    HotKeyTrigger trigger(quint16 virtualKeyCode, int carbonModifiers) const override;

    /// Reads what the server sent; also run when the connection's socket is readable.
    void processPendingEvents();

private:
    struct Grab {
        quint16 virtualKeyCode;
        int carbonModifiers;
        unsigned keycode;
        unsigned xModifiers;
    };
    QList<unsigned> lockVariants();
    void ungrabX(const Grab& grab);
    /// After any Xlib call that may have read from the socket: events it left
    /// in Xlib's queue are never announced by the socket again.
    void scheduleQueuedEvents();
    /// A grab of `keycode` changed: the held key's release may never reach us,
    /// so its next press is a new keystroke, not an auto-repeat.
    void grabChanged(unsigned keycode);

    X11Display m_display;
    QSocketNotifier* m_notifier = nullptr;
    QList<Grab> m_grabs;
    std::optional<Grab> m_held;          ///< The hot key between its press and its release.
    bool m_heldAcrossGrabChange = false; ///< m_held's release may have gone elsewhere.
    bool m_drainScheduled = false;
    bool m_reachesEveryWindow = true;
};

/// The X modifier mask of a Carbon mask (Control, Shift, Alt = Mod1, Super = Mod4).
unsigned xModifiersForCarbon(int carbonModifiers);
int carbonModifiersForX(unsigned xModifiers);

} // namespace velm
