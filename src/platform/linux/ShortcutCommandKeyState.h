#pragma once

#include "platform/KeyStateReader.h"

#include <QtGlobal>

#include <functional>
#include <memory>
#include <optional>

namespace velm {

/// The keys held on a Wayland desktop, where the program sees none of the
/// user's keys itself: those of the portal shortcut held (`shortcut`), and
/// those of a desktop shortcut whose command started a dictation or stopped
/// it. A desktop runs the command (GNOME: 55-62 ms after the key went down)
/// while the user still holds its keys, and keys sent then would join them.
/// XWayland's key map (`xwayland`) shows them while an XWayland window has
/// the keyboard; where it showed no key held when the command came (a
/// Wayland window has the keyboard), the modifiers count as held until
/// kHandHoldMs after the command started, as long as a hand holds a
/// shortcut. A wlroots compositor keeps our virtual keyboard's modifiers
/// apart from the user's keyboard: there no hand's hold is assumed. Main
/// thread only.
class ShortcutCommandKeyState final : public KeyStateReader {
public:
    using Clock = std::function<qint64()>;
    /// A shortcut pressed as a hand presses it is let go by then.
    static constexpr qint64 kHandHoldMs = 250;
    /// Whether the desktop joins the keys we send with those the user holds
    /// (the portals' keyboards), or gives ours modifiers of their own
    /// (a wlroots virtual keyboard).
    enum class OurKeys { joinHeldKeys, ownModifiers };

    /// Either reader may be null. `now`: CLOCK_MONOTONIC milliseconds
    /// unless given, the clock the command's start time is told in.
    ShortcutCommandKeyState(KeyStateReader* shortcut, std::unique_ptr<KeyStateReader> xwayland,
                            OurKeys ourKeys = OurKeys::joinHeldKeys, Clock now = {});
    ~ShortcutCommandKeyState() override;

    /// A desktop shortcut's command started at `startedAtMs`.
    void commandStarted(qint64 startedAtMs);
    QSet<int> keysDown(const QSet<int>& keyCodes) override;

    /// CLOCK_MONOTONIC in milliseconds.
    static qint64 monotonicMs();

private:
    KeyStateReader* m_shortcut;
    std::unique_ptr<KeyStateReader> m_xwayland;
    OurKeys m_ourKeys;
    Clock m_now;
    std::optional<qint64> m_commandAt;
    /// XWayland showed keys held when the command came: it is read alone.
    bool m_keymapSeesKeys = false;
};

} // namespace velm
