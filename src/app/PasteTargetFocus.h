#pragma once

#include "platform/KeyboardFocusPresence.h"

namespace velm {

class WaylandToplevelFocus;

/// Whether a paste has a window to land in, from the compositor's list of
/// toplevel windows: one of our own panels (the recording window, the pill)
/// counts as none, as it takes no text yet may hold the focus: sway gives
/// the first window of an empty workspace the focus whatever its rules say.
/// Main thread only.
class PasteTargetFocus final : public KeyboardFocusPresence {
public:
    explicit PasteTargetFocus(const WaylandToplevelFocus& toplevels);

    std::optional<bool> anyWindowFocused() const override;

private:
    bool focusedWindowIsOurPanel() const;

    const WaylandToplevelFocus& m_toplevels;
};

} // namespace velm
