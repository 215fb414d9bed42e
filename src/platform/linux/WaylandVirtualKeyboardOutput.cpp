/*
 * Turns key codes with Carbon modifier masks into requests on a virtual keyboard created on the
 * compositor's seat. Construction connects, creates the keyboard and uploads a compiled keymap;
 * until that has succeeded, nothing can be posted. Chords press their modifiers, tap the key and
 * release in reverse, while postKeyState() leaves a key down and records its modifier. Both share
 * the held-modifier mask, so a chord posted meanwhile does not drop a modifier that is being held.
 */
#include "platform/linux/WaylandVirtualKeyboardOutput.h"

#include "platform/linux/WaylandClientConnection.h"
#include "platform/linux/WaylandProtocols.h"
#include "platform/linux/X11KeyTable.h"
#include "util/Logger.h"

#include <xkbcommon/xkbcommon.h>

#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

namespace velm {

namespace {

// The left-hand modifier keys (input-event codes) and the keymap's modifier
// each one sets, in the press order of the Carbon mask.
struct ModifierName {
    int carbonBit;
    quint32 linuxKeyCode;
    const char* modifier;
};
// The order here is the order in which postChord() presses: a mask of 4608 (4096 + 512) gives
// Ctrl, then Shift.
constexpr ModifierName kModifierNames[] = {
    {4096, 29, XKB_MOD_NAME_CTRL}, // KEY_LEFTCTRL
    {2048, 56, XKB_MOD_NAME_ALT},  // KEY_LEFTALT
    {512, 42, XKB_MOD_NAME_SHIFT}, // KEY_LEFTSHIFT
    {256, 125, XKB_MOD_NAME_LOGO}, // KEY_LEFTMETA
};

struct XkbContextDeleter {
    void operator()(xkb_context* context) const { xkb_context_unref(context); }
};
struct XkbKeymapDeleter {
    void operator()(xkb_keymap* keymap) const { xkb_keymap_unref(keymap); }
};

} // namespace

// Every early exit or failed step leaves m_hasKeymap false, which is how the failure shows. The
// clock starts first because each key event carries its time.
WaylandVirtualKeyboardOutput::WaylandVirtualKeyboardOutput(const QString& socketName)
    : m_connection(std::make_unique<WaylandClientConnection>(socketName))
{
    m_clock.start();
    wl_proxy* manager = m_connection->virtualKeyboardManager();
    if (!m_connection->isConnected() || !manager || !m_connection->seat())
        return;
    // The trailing arguments follow the signature "on": the seat, then a null that stands in for
    // the new object's id, which libwayland fills in.
    m_keyboard = wl_proxy_marshal_flags(manager, wayland::VirtualKeyboardManager::createVirtualKeyboard,
                                        &zwp_virtual_keyboard_v1_interface, wl_proxy_get_version(manager), 0,
                                        m_connection->seat(), nullptr);
    // The compositor needs the keymap before the first key, so this waits until it has processed
    // the upload.
    m_hasKeymap = uploadKeymap() && m_connection->roundtrip();
}

// The destroy request sits in the client's buffer until flushed.
WaylandVirtualKeyboardOutput::~WaylandVirtualKeyboardOutput()
{
    if (m_keyboard) {
        wl_proxy_marshal_flags(m_keyboard, wayland::VirtualKeyboard::destroy, nullptr, wl_proxy_get_version(m_keyboard),
                               WL_MARSHAL_FLAG_DESTROY);
        m_connection->flush();
    }
}

// A keymap implies a keyboard, so after this check the send methods can use m_keyboard without
// testing it.
bool WaylandVirtualKeyboardOutput::isAvailable() const
{
    return m_hasKeymap && m_connection->isConnected();
}

// Compiles the layout, notes which mask bit each modifier has in it, and passes the keymap's text
// to the compositor through an in-memory file.
bool WaylandVirtualKeyboardOutput::uploadKeymap()
{
    std::unique_ptr<xkb_context, XkbContextDeleter> context(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
    if (!context)
        return false;
    // No names: libxkbcommon takes XKB_DEFAULT_RULES/MODEL/LAYOUT/... or its built-in US layout.
    std::unique_ptr<xkb_keymap, XkbKeymapDeleter> keymap(
        xkb_keymap_new_from_names(context.get(), nullptr, XKB_KEYMAP_COMPILE_NO_FLAGS));
    if (!keymap) {
        logErrorMessage(QStringLiteral("No keyboard layout could be compiled for the virtual keyboard"));
        return false;
    }
    // Modifier positions depend on the compiled keymap: index 2 becomes mask 1 << 2 = 4. A
    // modifier the keymap lacks is left out, and chords that need it are then refused.
    for (const ModifierName& name : kModifierNames) {
        const xkb_mod_index_t index = xkb_keymap_mod_get_index(keymap.get(), name.modifier);
        if (index != XKB_MOD_INVALID)
            m_modifierKeys.push_back({name.carbonBit, name.linuxKeyCode, 1u << index});
    }
    // The string is allocated with malloc, so it is released with free, not delete.
    std::unique_ptr<char, decltype(&std::free)> text(xkb_keymap_get_as_string(keymap.get(), XKB_KEYMAP_FORMAT_TEXT_V1),
                                                     &std::free);
    if (!text)
        return false;
    // The compositor maps the keymap from a file, its terminating zero included.
    const size_t size = std::strlen(text.get()) + 1;
    const int fd = ::memfd_create("velmorandine-keymap", MFD_CLOEXEC);
    if (fd < 0)
        return false;
    size_t written = 0;
    // One write may take fewer bytes than asked, so the loop goes on from where it stopped.
    while (written < size) {
        const ssize_t count = ::write(fd, text.get() + written, size - written);
        if (count <= 0) {
            ::close(fd);
            return false;
        }
        written += size_t(count);
    }
    // Libwayland duplicates the descriptor while packing the request, so ours can be closed
    // afterwards whether or not the flush succeeded.
    wl_proxy_marshal_flags(m_keyboard, wayland::VirtualKeyboard::keymap, nullptr, wl_proxy_get_version(m_keyboard), 0,
                           wayland::VirtualKeyboard::keymapFormatXkbV1, fd, quint32(size));
    const bool sent = m_connection->flush();
    ::close(fd);
    return sent;
}

// A virtual key with no Linux counterpart returns false and sends nothing.
bool WaylandVirtualKeyboardOutput::postKeystroke(quint16 virtualKeyCode, int carbonModifiers)
{
    const auto code = linuxKeyCodeForVirtualKey(virtualKeyCode);
    return code && postChord(*code, carbonModifiers);
}

bool WaylandVirtualKeyboardOutput::postTypingKey(const TypingKey& key)
{
    // Codes below the offset have no input-event code. Above it, XKB code 38 becomes 38 - 8 = 30.
    if (key.nativeKeyCode < kXKeycodeOffset)
        return false;
    return postChord(key.nativeKeyCode - kXKeycodeOffset, key.carbonModifiers);
}

// All modifiers are looked up before the first request goes out, so a refused chord leaves no key
// pressed. True means the requests were flushed, not that the compositor has handled them.
bool WaylandVirtualKeyboardOutput::postChord(quint32 linuxKeyCode, int carbonModifiers)
{
    if (!isAvailable())
        return false;
    // Pointing into m_modifierKeys is fine because it is filled during construction and not
    // changed later.
    std::vector<const ModifierKey*> held;
    for (const ModifierName& name : kModifierNames) {
        if (!(carbonModifiers & name.carbonBit))
            continue;
        const auto found = std::find_if(m_modifierKeys.cbegin(), m_modifierKeys.cend(),
                                        [&name](const ModifierKey& key) { return key.carbonBit == name.carbonBit; });
        if (found == m_modifierKeys.cend())
            return false; // The chord cannot be made; send nothing rather than a bare key.
        held.push_back(&*found);
    }
    // The compositor takes the modifier state only from the modifiers
    // request, not from the modifier keys themselves.
    quint32 depressed = m_heldModifiers;
    // Starts from the modifiers already held and adds one at a time: with mask 1 held, a modifier
    // of mask 4 makes the state 5.
    for (const ModifierKey* modifier : held) {
        sendKey(modifier->linuxKeyCode, true);
        depressed |= modifier->mask;
        sendModifiers(depressed);
    }
    sendKey(linuxKeyCode, true);
    sendKey(linuxKeyCode, false);
    for (auto modifier = held.rbegin(); modifier != held.rend(); ++modifier) {
        sendKey((*modifier)->linuxKeyCode, false);
        // Clears this modifier's bit unless postKeyState() holds it. With mask 1 held, releasing
        // mask 4 turns 5 into 1, and releasing a chord's own mask 1 leaves it at 1.
        depressed &= ~(*modifier)->mask | m_heldModifiers;
        sendModifiers(depressed);
    }
    return m_connection->flush();
}

// Other keys go out as a bare key event; a modifier key also updates the mask that later chords
// start from.
bool WaylandVirtualKeyboardOutput::postKeyState(quint32 linuxKeyCode, bool pressed)
{
    if (!isAvailable())
        return false;
    sendKey(linuxKeyCode, pressed);
    // A modifier key held holds its modifier: the compositor takes the
    // state only from the modifiers request.
    const auto modifier =
        std::find_if(m_modifierKeys.cbegin(), m_modifierKeys.cend(),
                     [linuxKeyCode](const ModifierKey& key) { return key.linuxKeyCode == linuxKeyCode; });
    if (modifier != m_modifierKeys.cend()) {
        m_heldModifiers = pressed ? m_heldModifiers | modifier->mask : m_heldModifiers & ~modifier->mask;
        sendModifiers(m_heldModifiers);
    }
    // A full roundtrip, where chords merely flush, because callers rely on the key having been
    // handled on return.
    return m_connection->roundtrip();
}

// The time is milliseconds since construction, cut to the protocol's 32 bits, so it wraps after
// about 49 days.
void WaylandVirtualKeyboardOutput::sendKey(quint32 linuxKeyCode, bool pressed)
{
    wl_proxy_marshal_flags(m_keyboard, wayland::VirtualKeyboard::key, nullptr, wl_proxy_get_version(m_keyboard), 0,
                           quint32(m_clock.elapsed()), linuxKeyCode,
                           pressed ? wayland::VirtualKeyboard::keyPressed : wayland::VirtualKeyboard::keyReleased);
}

// Each request replaces the whole modifier state, so callers pass the complete mask, not a change.
// The zeros are the latched and locked modifiers and the layout group, which keeps the keymap's
// first layout in use.
void WaylandVirtualKeyboardOutput::sendModifiers(quint32 depressed)
{
    wl_proxy_marshal_flags(m_keyboard, wayland::VirtualKeyboard::modifiers, nullptr, wl_proxy_get_version(m_keyboard),
                           0, depressed, 0u, 0u, 0u);
}

} // namespace velm
