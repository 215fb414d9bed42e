#pragma once

#include "platform/KeyOutput.h"

#include <QHash>

#include <memory>
#include <vector>

using Display = struct _XDisplay;

namespace velm {

/// Keycodes that the keyboard map leaves without symbols, mapped for a while
/// to characters the layout lacks (XChangeKeyboardMapping), and emptied again
/// when this is destroyed. Each change is checked in the server's map before
/// lend() returns, so a key posted afterwards never meets the old symbols.
/// Used on the thread that owns `display`, which must outlive this.
class X11LentKeys final : public LentKeys {
public:
    /// Null when no key could be lent: no spare keycode, no keysym for any of
    /// the characters, or the server did not take the change.
    static std::unique_ptr<X11LentKeys> lend(Display* display, const QList<char32_t>& characters);
    ~X11LentKeys() override;
    X11LentKeys(const X11LentKeys&) = delete;
    X11LentKeys& operator=(const X11LentKeys&) = delete;

    std::optional<TypingKey> key(char32_t character) const override;
    /// Empties the lent keycodes again; once only.
    void giveBack();
    bool isGivenBack() const { return m_runs.empty(); }

private:
    struct Run {
        unsigned first = 0;
        int count = 0;
        int keysymsPerKeycode = 0; ///< Of the map found, to write back.
    };
    explicit X11LentKeys(Display* display) : m_display(display) {}

    Display* m_display;
    QHash<char32_t, unsigned> m_keycodes;
    std::vector<Run> m_runs; ///< Contiguous keycodes changed, one request each.
};

} // namespace velm
