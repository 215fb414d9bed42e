#include "platform/linux/X11LentKeys.h"

#include <xkbcommon/xkbcommon.h>

#include <X11/Xlib.h>

#include <algorithm>

namespace velm {
namespace {

bool g_changeFailed = false;

int recordChangeError(Display*, XErrorEvent*)
{
    g_changeFailed = true;
    return 0;
}

/// The server's keysyms for `count` keycodes from `first`, `width` a keycode.
std::vector<KeySym> keysymsOf(Display* display, unsigned first, int count, int& width)
{
    width = 0;
    KeySym* keysyms = XGetKeyboardMapping(display, KeyCode(first), count, &width);
    if (!keysyms)
        return {};
    std::vector<KeySym> copy(keysyms, keysyms + size_t(count) * size_t(std::max(width, 0)));
    XFree(keysyms);
    return copy;
}

/// Writes `keysyms` (`width` a keycode) to `count` keycodes from `first`; false when the server refused.
bool changeMapping(Display* display, unsigned first, int count, int width, std::vector<KeySym>& keysyms)
{
    XSync(display, False);
    g_changeFailed = false;
    const XErrorHandler previous = XSetErrorHandler(recordChangeError);
    XChangeKeyboardMapping(display, int(first), width, keysyms.data(), count);
    XSync(display, False);
    XSetErrorHandler(previous);
    return !g_changeFailed;
}

} // namespace

std::unique_ptr<X11LentKeys> X11LentKeys::lend(Display* display, const QList<char32_t>& characters)
{
    if (!display)
        return nullptr;
    int minKeycode = 0, maxKeycode = 0;
    XDisplayKeycodes(display, &minKeycode, &maxKeycode);
    const int keycodeCount = maxKeycode - minKeycode + 1;
    if (keycodeCount <= 0)
        return nullptr;
    int width = 0;
    const std::vector<KeySym> map = keysymsOf(display, unsigned(minKeycode), keycodeCount, width);
    if (map.empty() || width < 1)
        return nullptr;

    // The characters that have a keysym, each once, in the order asked.
    std::vector<std::pair<char32_t, KeySym>> wanted;
    for (char32_t character : characters) {
        const KeySym keysym = xkb_utf32_to_keysym(uint32_t(character));
        if (keysym == NoSymbol)
            continue;
        if (std::none_of(wanted.begin(), wanted.end(), [&](const auto& entry) { return entry.first == character; }))
            wanted.emplace_back(character, keysym);
    }
    // Spare keycodes from the top of the range down: the low ones are the
    // ones a keyboard is most likely to gain a key at.
    std::vector<unsigned> spare;
    for (int keycode = maxKeycode; keycode >= minKeycode && spare.size() < wanted.size(); --keycode) {
        const auto begin = map.begin() + std::ptrdiff_t(keycode - minKeycode) * width;
        if (std::all_of(begin, begin + width, [](KeySym keysym) { return keysym == NoSymbol; }))
            spare.push_back(unsigned(keycode));
    }
    if (spare.empty())
        return nullptr;
    wanted.resize(std::min(wanted.size(), spare.size()));
    std::sort(spare.begin(), spare.end());

    std::unique_ptr<X11LentKeys> lent(new X11LentKeys(display));
    // Contiguous keycodes in one request: each request makes every client
    // read the keyboard map again.
    for (size_t index = 0; index < spare.size();) {
        size_t end = index + 1;
        while (end < spare.size() && spare[end] == spare[end - 1] + 1)
            ++end;
        std::vector<KeySym> keysyms(size_t(end - index) * size_t(width), NoSymbol);
        for (size_t key = index; key < end; ++key) {
            const auto& [character, keysym] = wanted[key];
            // The same symbol at both levels: Shift or Caps Lock held by the
            // user changes nothing.
            keysyms[(key - index) * size_t(width)] = keysym;
            if (width > 1)
                keysyms[(key - index) * size_t(width) + 1] = keysym;
        }
        const Run run{spare[index], int(end - index), width};
        if (!changeMapping(display, run.first, run.count, width, keysyms))
            return nullptr; // Gives back the runs already changed.
        lent->m_runs.push_back(run);
        // Applied once the server's map holds it (the round trip above
        // ordered it before any key we post next).
        int appliedWidth = 0;
        const std::vector<KeySym> applied = keysymsOf(display, run.first, run.count, appliedWidth);
        for (size_t key = index; key < end; ++key) {
            const size_t at = (key - index) * size_t(appliedWidth);
            if (appliedWidth < 1 || applied.size() < at + 1 || applied[at] != wanted[key].second)
                return nullptr;
            lent->m_keycodes.insert(wanted[key].first, spare[key]);
        }
        index = end;
    }
    return lent;
}

X11LentKeys::~X11LentKeys()
{
    giveBack();
}

void X11LentKeys::giveBack()
{
    for (const Run& run : m_runs) {
        std::vector<KeySym> empty(size_t(run.count) * size_t(run.keysymsPerKeycode), NoSymbol);
        changeMapping(m_display, run.first, run.count, run.keysymsPerKeycode, empty);
    }
    m_runs.clear();
    m_keycodes.clear();
}

std::optional<TypingKey> X11LentKeys::key(char32_t character) const
{
    const auto found = m_keycodes.constFind(character);
    if (found == m_keycodes.cend())
        return std::nullopt;
    return TypingKey{*found, 0};
}

} // namespace velm
