#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>
#include <vector>

namespace velm {

/// The window that has the keyboard focus and the program behind it.
struct ActiveWindowInfo {
    std::optional<qint32> processIdentifier;
    QString windowClass;    ///< The class part of the window class ("XTerm").
    QString windowInstance; ///< The instance part ("xterm").
    QString executablePath; ///< Empty when it cannot be read.
    /// The desktop's own name for the window (an X window id); 0 when unknown.
    quint64 windowIdentifier = 0;
};

/// What a window shows, cut into square tiles: one digest per tile, row by
/// row; none for a tile another window covers some of.
struct WindowTiles {
    int columns = 0;
    int rows = 0;
    std::vector<std::optional<quint64>> tiles;

    bool sameShape(const WindowTiles& other) const { return columns == other.columns && rows == other.rows; }
};

class ActiveWindow {
public:
    virtual ~ActiveWindow() = default;
    /// None when no window is active or the desktop does not say. Main thread only.
    virtual std::optional<ActiveWindowInfo> activeWindow() = 0;
    /// The pixels the active window shows now, as tiles, to tell what in it
    /// changed; none where it cannot be seen at all. Main thread only.
    virtual std::optional<WindowTiles> activeWindowLook() { return std::nullopt; }
    /// The same of the window the desktop named `windowIdentifier`, active
    /// or not; none where it cannot be seen (gone, unmapped, covered whole).
    virtual std::optional<WindowTiles> windowLook(quint64 windowIdentifier)
    {
        Q_UNUSED(windowIdentifier);
        return std::nullopt;
    }
    /// Whether the window the desktop named `windowIdentifier` no longer
    /// exists (closed, or its program ended), whatever the desktop still
    /// names as active; false where that cannot be told. One round trip to
    /// the display server at most: asked once per text, never per key.
    /// Main thread only.
    virtual bool windowGone(quint64 windowIdentifier)
    {
        Q_UNUSED(windowIdentifier);
        return false;
    }
    /// From now on, whether the window of that name ends is kept: a new
    /// window the desktop gives the same name later is another window.
    /// Main thread only.
    virtual void followWindow(quint64 windowIdentifier) { Q_UNUSED(windowIdentifier); }
    /// The window followed under that name ended since (whether a window of
    /// that name lives now or not); false where that cannot be told, or for
    /// a window not followed. Main thread only.
    virtual bool windowEndedSinceFollowed(quint64 windowIdentifier)
    {
        Q_UNUSED(windowIdentifier);
        return false;
    }
};

} // namespace velm
