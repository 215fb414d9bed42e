#pragma once

#include "platform/KeyOutput.h"

#include <QElapsedTimer>

#include <memory>

struct wl_proxy;

namespace velm {

class WaylandClientConnection;

/// Posts keys through a wlroots compositor's virtual-keyboard protocol: a
/// keyboard of our own, with a keymap built by libxkbcommon from the
/// environment's layout (XKB_DEFAULT_*, else US), whose keys and modifier
/// state go to the focused window. Main thread only.
class WaylandVirtualKeyboardOutput final : public KeyOutput {
public:
    /// `socketName` empty means WAYLAND_DISPLAY.
    explicit WaylandVirtualKeyboardOutput(const QString& socketName = {});
    ~WaylandVirtualKeyboardOutput() override;

    /// False without a compositor, its virtual keyboard or a keymap.
    bool isAvailable() const;

    bool postKeystroke(quint16 virtualKeyCode, int carbonModifiers) override;
    /// `key.nativeKeyCode` is an XKB key code (input-event code plus 8).
    bool postTypingKey(const TypingKey& key) override;
    /// Presses or releases one key (an input-event code) and leaves it so,
    /// as a hand holding it down does; the compositor handled it when this
    /// returns true.
    bool postKeyState(quint32 linuxKeyCode, bool pressed);

private:
    struct ModifierKey {
        int carbonBit;
        quint32 linuxKeyCode;
        quint32 mask;
    };
    bool uploadKeymap();
    bool postChord(quint32 linuxKeyCode, int carbonModifiers);
    void sendKey(quint32 linuxKeyCode, bool pressed);
    void sendModifiers(quint32 depressed);

    std::unique_ptr<WaylandClientConnection> m_connection;
    wl_proxy* m_keyboard = nullptr;
    std::vector<ModifierKey> m_modifierKeys;
    QElapsedTimer m_clock;
    /// Modifiers of the keys postKeyState() holds down.
    quint32 m_heldModifiers = 0;
    bool m_hasKeymap = false;
};

} // namespace velm
