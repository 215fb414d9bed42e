#pragma once

#include <QPoint>

#include <optional>

namespace velm {

/// Where the pointer is and whether its primary button is held, asked of
/// the display server now. Needed while a system drag runs: the toolkit's
/// own button state is not updated during the drag's pointer grab.
class PointerQuery {
public:
    struct State {
        QPoint position; // global, in device pixels of the display server
        bool primaryDown = false;
    };
    virtual ~PointerQuery() = default;
    /// Empty when the server cannot tell (no display, a Wayland session).
    /// Main thread.
    virtual std::optional<State> query() = 0;
};

} // namespace velm
