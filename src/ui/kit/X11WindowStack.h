#pragma once

#include <QHash>
#include <QPoint>
#include <QRect>
#include <QRegion>

#include <xcb/xcb.h>

#include <optional>
#include <vector>

namespace velm {

/// The children of the screen's root window as the X server stacks them,
/// bottom first, each with its place, whether it is mapped and whether it
/// hides what lies below: read once, then kept up to date from the root's
/// SubstructureNotify events, so asking what covers a window costs no round
/// trip. Under a compositing manager the server's visibility reports say
/// nothing, and this is what tells. Main thread only.
class X11WindowStack {
public:
    X11WindowStack(xcb_connection_t* connection, xcb_window_t root);

    /// Reads the whole stack afresh; false when the server did not answer.
    bool load();
    bool isLoaded() const { return m_loaded; }
    /// Follows one of the root's SubstructureNotify events (others are
    /// ignored); true when the stack or a window's place or map changed.
    bool apply(const xcb_generic_event_t& event);
    /// Reads the depth of windows added since the last call, one round trip
    /// for all; until then they cover nothing. True when one now covers.
    bool completeAdded();
    bool hasAdded() const;
    /// Where `top`'s inside (within its border) lies on the root.
    std::optional<QPoint> insideOrigin(xcb_window_t top) const;
    /// What of `area` (root coordinates) the mapped opaque windows stacked
    /// above `top` leave uncovered; none when `top` is not mapped on the stack.
    std::optional<QRegion> uncovered(xcb_window_t top, const QRect& area) const;
    /// Our own translucent windows whose drawing hides what lies behind
    /// them: per root child holding one, the area it hides, from the
    /// child's inside. They cover there while mapped, though of an ARGB
    /// visual. True when they changed.
    bool setOwnCovers(QHash<xcb_window_t, QRegion> covers);

private:
    struct Entry {
        xcb_window_t window = XCB_NONE;
        QRect outer; ///< with its border
        int border = 0;
        bool viewable = false;
        /// Drawn over what is below: not input-only, and not of a 32-bit
        /// (ARGB) visual, which the compositor blends with what is below.
        bool opaque = false;
        bool depthKnown = false;
    };

    int indexOf(xcb_window_t window) const;
    /// Windows the server made itself (the compositor's overlay, into which
    /// it draws all the others) are reported as created and mapped but are
    /// not on the stack that QueryTree lists, and cover nothing.
    bool isServerOwned(xcb_window_t window) const;
    void addOnTop(xcb_window_t window, const QRect& outer, int border);

    xcb_connection_t* m_connection;
    xcb_window_t m_root;
    std::uint32_t m_clientIdMask = 0;
    std::vector<Entry> m_entries;
    QHash<xcb_window_t, QRegion> m_ownCovers;
    bool m_loaded = false;
};

} // namespace velm
