#pragma once

namespace velm {

/// What follows the pointer while a note card is dragged.
enum class CardGhostKind {
    Paper,      // the simulated sheet in its own OpenGL window
    Legacy,     // the painted, tilting snapshot in a window
    DragPixmap, // no ghost: the drag carries a picture of the card itself
};

/// What the desktop offers a ghost when a drag begins.
struct CardGhostConditions {
    bool x11 = false;           // a window may follow the pointer globally
    bool composited = false;    // translucent windows show through
    bool openGl = false;        // the process's one OpenGL probe succeeded
    bool paperLoaded = false;   // the renderer took the card snapshot
};

/// A translucent ghost needs a compositor and a session where a window may
/// follow the pointer; paper further needs OpenGL and a loaded snapshot.
CardGhostKind chooseCardGhost(const CardGhostConditions& conditions);

} // namespace velm
