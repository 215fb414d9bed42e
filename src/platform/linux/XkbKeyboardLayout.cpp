/*
 * Answers what the current keyboard layout prints on a key and which key types a given character,
 * from a keymap and state held by xkbcommon. Setup either follows the X server over a connection
 * or compiles a fixed keymap from names. The queries for layout names, key texts, legends and
 * typing keys first drain pending X events, so a new keymap or layout switch takes effect there,
 * and then give an empty answer if no keymap and state exist. Typing keys are cached until the
 * keymap or the effective layout changes.
 */
#include "platform/linux/XkbKeyboardLayout.h"

#include "platform/linux/X11KeyTable.h"

#include <xcb/xcb.h>
// xcb/xkb.h names a field "explicit", which C++ reserves.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <array>

namespace velm {

// Owns the X connection and the xkbcommon objects. Each pointer may be null: a keymap compiled
// from names has no connection, and a setup that fails stops part way. Code that reads the keymap
// or state has to check isAvailable first.
struct XkbKeyboardLayout::Connection {
    xcb_connection_t* connection = nullptr;
    xkb_context* context = nullptr;
    xkb_keymap* keymap = nullptr;
    xkb_state* state = nullptr;
    int32_t deviceId = -1;
    // The number the server gave XKB events; they all arrive under it and differ in their second
    // byte.
    uint8_t firstXkbEvent = 0;

    ~Connection()
    {
        if (state)
            xkb_state_unref(state);
        if (keymap)
            xkb_keymap_unref(keymap);
        if (context)
            xkb_context_unref(context);
        if (connection)
            xcb_disconnect(connection);
    }
};

XkbKeyboardLayout::XkbKeyboardLayout(const QString& displayName) : m_x(std::make_unique<Connection>())
{
    // Kept in a local because xcb_connect gets a bare pointer into it. An empty name becomes null,
    // which makes xcb read DISPLAY.
    const QByteArray name = displayName.toLocal8Bit();
    xcb_connection_t* connection = xcb_connect(name.isEmpty() ? nullptr : name.constData(), nullptr);
    // xcb_connect returns an object even when it fails, so the failure shows only here and that
    // object still has to be released. The member stays null, which turns processPendingEvents
    // into a no-op.
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return;
    }
    m_x->connection = connection;
    // On failure the connection stays owned by m_x, but without a context no events are read and
    // no keymap is loaded.
    if (!xkb_x11_setup_xkb_extension(connection, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                     XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, &m_x->firstXkbEvent,
                                     nullptr))
        return;
    m_x->deviceId = xkb_x11_get_core_keyboard_device_id(connection);
    m_x->context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (m_x->deviceId < 0 || !m_x->context)
        return;

    // Hear about new keymaps and layout switches instead of asking each time.
    const uint16_t events =
        XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY | XCB_XKB_EVENT_TYPE_STATE_NOTIFY;
    const uint16_t mapParts = XCB_XKB_MAP_PART_KEY_TYPES | XCB_XKB_MAP_PART_KEY_SYMS | XCB_XKB_MAP_PART_MODIFIER_MAP |
                              XCB_XKB_MAP_PART_EXPLICIT_COMPONENTS | XCB_XKB_MAP_PART_KEY_ACTIONS |
                              XCB_XKB_MAP_PART_VIRTUAL_MODS | XCB_XKB_MAP_PART_VIRTUAL_MOD_MAP;
    const uint16_t stateParts = XCB_XKB_STATE_PART_MODIFIER_BASE | XCB_XKB_STATE_PART_MODIFIER_LATCH |
                                XCB_XKB_STATE_PART_MODIFIER_LOCK | XCB_XKB_STATE_PART_GROUP_BASE |
                                XCB_XKB_STATE_PART_GROUP_LATCH | XCB_XKB_STATE_PART_GROUP_LOCK;
    // New-keyboard and state events take their masks from this struct, while map events take
    // theirs from the two mapParts arguments. The affect field says which bits to change and its
    // partner gives their new values; equal masks switch all of them on.
    xcb_xkb_select_events_details_t details{};
    details.affectNewKeyboard = XCB_XKB_NKN_DETAIL_KEYCODES;
    details.newKeyboardDetails = XCB_XKB_NKN_DETAIL_KEYCODES;
    details.affectState = stateParts;
    details.stateDetails = stateParts;
    // The checked form ties an error to this request instead of putting it in the event queue, and
    // discarding by sequence number drops it without waiting for the server.
    xcb_discard_reply(connection, xcb_xkb_select_events_aux_checked(connection, xcb_xkb_device_spec_t(m_x->deviceId),
                                                                    events, 0, 0, mapParts, mapParts, &details)
                                      .sequence);
    // Loaded after the events are selected, so a keymap change during the load is still reported
    // and picked up by the next query.
    reloadKeymap();
}

XkbKeyboardLayout::XkbKeyboardLayout(NoDisplay) : m_x(std::make_unique<Connection>()) {}

XkbKeyboardLayout::~XkbKeyboardLayout() = default;

// Returns an object in every case; when the context or keymap cannot be made, isAvailable is
// false. With no connection there are no events, so the state keeps its initial layout and
// modifiers.
std::unique_ptr<XkbKeyboardLayout> XkbKeyboardLayout::fromNames(const Names& names)
{
    std::unique_ptr<XkbKeyboardLayout> layout(new XkbKeyboardLayout(NoDisplay{}));
    Connection& x = *layout->m_x;
    x.context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (!x.context)
        return layout;
    const QByteArray rules = names.rules.toUtf8();
    const QByteArray model = names.model.toUtf8();
    const QByteArray layoutName = names.layout.toUtf8();
    const QByteArray variant = names.variant.toUtf8();
    const QByteArray options = names.options.toUtf8();
    // Null lets xkbcommon fall back to its environment variables or defaults. The pointers reach
    // into the named arrays above, which must live until the keymap is compiled.
    const auto orDefault = [](const QByteArray& value) { return value.isEmpty() ? nullptr : value.constData(); };
    const xkb_rule_names rmlvo{orDefault(rules), orDefault(model), orDefault(layoutName), orDefault(variant),
                               orDefault(options)};
    x.keymap = xkb_keymap_new_from_names(x.context, &rmlvo, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (x.keymap)
        x.state = xkb_state_new(x.keymap);
    return layout;
}

// The result can still be unavailable if the fallback keymap does not compile, so callers have to
// check.
std::unique_ptr<XkbKeyboardLayout> XkbKeyboardLayout::fromDisplayOrEnvironment()
{
    auto layout = std::make_unique<XkbKeyboardLayout>();
    if (layout->isAvailable())
        return layout;
    return fromNames({});
}

bool XkbKeyboardLayout::isAvailable() const
{
    return m_x->keymap && m_x->state;
}

void XkbKeyboardLayout::reloadKeymap()
{
    // Both new objects are built before the old ones are touched, so a failed reload leaves the
    // previous keymap, state and cache in use.
    xkb_keymap* keymap =
        xkb_x11_keymap_new_from_device(m_x->context, m_x->connection, m_x->deviceId, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!keymap)
        return;
    xkb_state* state = xkb_x11_state_new_from_device(keymap, m_x->connection, m_x->deviceId);
    if (!state) {
        xkb_keymap_unref(keymap);
        return;
    }
    if (m_x->state)
        xkb_state_unref(m_x->state);
    if (m_x->keymap)
        xkb_keymap_unref(m_x->keymap);
    m_x->keymap = keymap;
    m_x->state = state;
    // Cached keycodes belong to the old keymap and could type other characters under the new one.
    m_typingKeys.clear();
}

void XkbKeyboardLayout::processPendingEvents()
{
    if (!m_x->connection || !m_x->context)
        return;
    bool reload = false;
    // Polling does not block; it returns null once nothing is queued. Each event is allocated by
    // xcb and freed at the end of its turn.
    while (xcb_generic_event_t* event = xcb_poll_for_event(m_x->connection)) {
        // The top bit marks events sent by another client and is masked off before the comparison.
        if ((event->response_type & ~0x80) == m_x->firstXkbEvent) {
            // Every XKB event starts with the same header; its second byte names the kind.
            const auto* header = reinterpret_cast<const xcb_xkb_new_keyboard_notify_event_t*>(event);
            if (header->xkbType == XCB_XKB_NEW_KEYBOARD_NOTIFY || header->xkbType == XCB_XKB_MAP_NOTIFY) {
                // Only noted here, so a burst of map events costs one reload after the queue is
                // empty.
                reload = true;
            } else if (header->xkbType == XCB_XKB_STATE_NOTIFY && m_x->state) {
                const auto* state = reinterpret_cast<const xcb_xkb_state_notify_event_t*>(event);
                // The layout is compared around the update because state events also report
                // modifiers. Pressing Shift leaves layout 0 at 0 and keeps the cache; switching
                // from layout 0 to 1 clears it.
                const xkb_layout_index_t before = xkb_state_serialize_layout(m_x->state, XKB_STATE_LAYOUT_EFFECTIVE);
                xkb_state_update_mask(m_x->state, state->baseMods, state->latchedMods, state->lockedMods,
                                      state->baseGroup, state->latchedGroup, state->lockedGroup);
                if (xkb_state_serialize_layout(m_x->state, XKB_STATE_LAYOUT_EFFECTIVE) != before)
                    m_typingKeys.clear();
            }
        }
        free(event);
    }
    // A missing keymap is tried again on each query, so an earlier failed load can recover.
    if (reload || !m_x->keymap)
        reloadKeymap();
}

QString XkbKeyboardLayout::currentLayoutName()
{
    processPendingEvents();
    if (!isAvailable())
        return {};
    const xkb_layout_index_t layout = xkb_state_serialize_layout(m_x->state, XKB_STATE_LAYOUT_EFFECTIVE);
    const char* name = xkb_keymap_layout_get_name(m_x->keymap, layout);
    return name ? QString::fromUtf8(name) : QString();
}

QStringList XkbKeyboardLayout::layoutNames()
{
    processPendingEvents();
    if (!isAvailable())
        return {};
    QStringList names;
    const xkb_layout_index_t count = xkb_keymap_num_layouts(m_x->keymap);
    // Layouts without a name are skipped, so a position in the list need not be the layout's
    // index: with layout 1 unnamed, layout 2 lands at position 1.
    for (xkb_layout_index_t layout = 0; layout < count; ++layout)
        if (const char* name = xkb_keymap_layout_get_name(m_x->keymap, layout))
            names.append(QString::fromUtf8(name));
    return names;
}

std::optional<QString> XkbKeyboardLayout::keyText(quint16 virtualKeyCode)
{
    processPendingEvents();
    const auto keycode = xKeycodeForVirtualKey(virtualKeyCode);
    if (!isAvailable() || !keycode)
        return std::nullopt;
    // Asked per key, since a key may have fewer layouts than the keymap; xkbcommon then maps the
    // effective layout into the key's own range.
    const xkb_layout_index_t layout = xkb_state_key_get_layout(m_x->state, *keycode);
    if (layout == XKB_LAYOUT_INVALID)
        return std::nullopt;
    const xkb_keysym_t* symbols = nullptr;
    // Level 0 is the unshifted symbol, whatever modifiers are held. A key with no symbol or with
    // several at this level has no single character to report.
    if (xkb_keymap_key_get_syms_by_level(m_x->keymap, *keycode, layout, 0, &symbols) != 1)
        return std::nullopt;
    const uint32_t character = xkb_keysym_to_utf32(symbols[0]);
    if (character < 0x20 || character == 0x7f)
        return std::nullopt; // Control keys and dead keys produce no text of their own.
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(&character), 1);
}

// Requires a keymap and state, which keyLegend checks before calling. A level the key does not
// have yields no symbols and so no text.
std::optional<QString> XkbKeyboardLayout::levelText(quint32 keycode, quint32 level) const
{
    const xkb_layout_index_t layout = xkb_state_key_get_layout(m_x->state, keycode);
    if (layout == XKB_LAYOUT_INVALID)
        return std::nullopt;
    const xkb_keysym_t* symbols = nullptr;
    if (xkb_keymap_key_get_syms_by_level(m_x->keymap, keycode, layout, level, &symbols) != 1)
        return std::nullopt;
    const xkb_keysym_t symbol = symbols[0];
    // A dead key's cap shows the accent it puts on the next letter.
    static const std::pair<xkb_keysym_t, char32_t> kDeadAccents[] = {
        {XKB_KEY_dead_grave, U'`'},          {XKB_KEY_dead_acute, U'\u00B4'},     {XKB_KEY_dead_circumflex, U'^'},
        {XKB_KEY_dead_tilde, U'~'},          {XKB_KEY_dead_diaeresis, U'\u00A8'}, {XKB_KEY_dead_cedilla, U'\u00B8'},
        {XKB_KEY_dead_abovering, U'\u00B0'}, {XKB_KEY_dead_caron, U'\u02C7'},     {XKB_KEY_dead_macron, U'\u00AF'}};
    // Dead keys and the level 3 shift are matched by symbol before the Unicode conversion, which
    // would give them no text.
    for (const auto& [dead, accent] : kDeadAccents)
        if (symbol == dead)
            return QString::fromUcs4(&accent, 1);
    if (symbol == XKB_KEY_ISO_Level3_Shift)
        return QStringLiteral("AltGr");
    const uint32_t character = xkb_keysym_to_utf32(symbol);
    if (character < 0x20 || character == 0x7f)
        return std::nullopt;
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(&character), 1);
}

std::optional<KeyLegend> XkbKeyboardLayout::keyLegend(quint16 virtualKeyCode)
{
    processPendingEvents();
    const auto keycode = xKeycodeForVirtualKey(virtualKeyCode);
    if (!isAvailable() || !keycode)
        return std::nullopt;
    const auto plain = levelText(*keycode, 0);
    if (!plain)
        return std::nullopt;
    // Only the unshifted text is required; a key without a usable second level gets an empty
    // second text. A letter key may give "a" and "A".
    return KeyLegend{*plain, levelText(*keycode, 1).value_or(QString())};
}

// Scans the keymap for a key that gives the character with no modifier, else with Shift alone. On
// a US layout "1" comes from level 0 with value 0, and "!" from level 1 of the same key with value
// 512. A character needing any other modifier gives no key.
std::optional<TypingKey> XkbKeyboardLayout::typingKey(char32_t character)
{
    processPendingEvents();
    if (!isAvailable())
        return std::nullopt;
    // Characters found on no key are cached too, so the full scan is not repeated for them.
    if (const auto cached = m_typingKeys.constFind(character); cached != m_typingKeys.cend())
        return *cached;

    const xkb_mod_index_t shiftIndex = xkb_keymap_mod_get_index(m_x->keymap, XKB_MOD_NAME_SHIFT);
    // Shift at index 0 gives mask 1. Without a Shift modifier the mask is 0, and the zero test
    // further down catches that value first, so no shifted key is recorded.
    const xkb_mod_mask_t shiftMask = shiftIndex == XKB_MOD_INVALID ? 0 : xkb_mod_mask_t(1) << shiftIndex;
    std::optional<TypingKey> shifted;
    std::optional<TypingKey> found;
    // Core X keycodes fit in one byte, so higher ones in the keymap are left out.
    const xkb_keycode_t last = std::min<xkb_keycode_t>(xkb_keymap_max_keycode(m_x->keymap), 255);
    for (xkb_keycode_t keycode = xkb_keymap_min_keycode(m_x->keymap); keycode <= last && !found; ++keycode) {
        const xkb_layout_index_t layout = xkb_state_key_get_layout(m_x->state, keycode);
        if (layout == XKB_LAYOUT_INVALID)
            continue;
        const xkb_level_index_t levels = xkb_keymap_num_levels_for_key(m_x->keymap, keycode, layout);
        for (xkb_level_index_t level = 0; level < levels && !found; ++level) {
            const xkb_keysym_t* symbols = nullptr;
            if (xkb_keymap_key_get_syms_by_level(m_x->keymap, keycode, layout, level, &symbols) != 1 ||
                xkb_keysym_to_utf32(symbols[0]) != uint32_t(character))
                continue;
            std::array<xkb_mod_mask_t, 8> masks{};
            const size_t count =
                xkb_keymap_key_get_mods_for_level(m_x->keymap, keycode, layout, level, masks.data(), masks.size());
            // One level can be reached by several modifier sets: a capital letter often by Shift
            // or by Caps Lock. Each set is tested, and only an exact match with none or Shift
            // alone counts.
            for (size_t index = 0; index < count; ++index) {
                if (masks[index] == 0)
                    found = TypingKey{keycode, 0};
                else if (masks[index] == shiftMask && !shifted)
                    shifted = TypingKey{keycode, 512};
            }
        }
    }
    // A key without modifiers wins even if a shifted one has a lower keycode; that is why the scan
    // goes on after finding a shifted key but stops at an unmodified one.
    const std::optional<TypingKey> answer = found ? found : shifted;
    m_typingKeys.insert(character, answer);
    return answer;
}

} // namespace velm
