#pragma once

#include "platform/ActiveWindow.h"
#include "platform/linux/X11Display.h"

#include <QElapsedTimer>
#include <QSet>

#include <memory>

struct _XImage;

namespace velm {

/// The active window from the desktop's EWMH properties (_NET_ACTIVE_WINDOW,
/// _NET_WM_PID, WM_CLASS); without a window manager, the X input focus.
class X11ActiveWindow final : public ActiveWindow {
public:
    /// How long the program facts of a window that stays active are kept:
    /// about the span of one paste's looks.
    static constexpr int kFactsKeptMs = 2000;

    explicit X11ActiveWindow(const QString& displayName = {});
    std::optional<ActiveWindowInfo> activeWindow() override;
    /// The side of the square tiles a look is cut into.
    static constexpr int kLookTilePixels = 32;
    /// The part on the screen of the window that carries WM_CLASS, read with
    /// XGetImage; a tile another window covers some of has no digest; none
    /// while every tile is covered.
    std::optional<WindowTiles> activeWindowLook() override;
    std::optional<WindowTiles> windowLook(quint64 windowIdentifier) override;
    /// Asks the server for the window's geometry: BadWindow once it was
    /// destroyed. A busy window manager may go on naming such a window in
    /// _NET_ACTIVE_WINDOW for seconds.
    bool windowGone(quint64 windowIdentifier) override;
    /// Selects the window's structure events: its DestroyNotify is kept in
    /// the connection's queue until asked for.
    void followWindow(quint64 windowIdentifier) override;
    bool windowEndedSinceFollowed(quint64 windowIdentifier) override;

private:
    /// The client window of the active window; None when none is active.
    unsigned long activeClient();
    /// What `window` shows, as activeWindowLook tells it.
    std::optional<WindowTiles> lookOf(unsigned long window);

    struct Facts {
        unsigned long window = 0;
        qint32 processIdentifier = 0;
        QString executablePath;
        QElapsedTimer age;
    };

    /// An image in memory shared with the X server, kept for the next look
    /// of the same size: a look copies no pixels through the socket.
    struct SharedImage;
    /// The pixels of `window`'s area, through shared memory where the server
    /// offers it; null when they cannot be read. Freed by the caller unless
    /// it is the shared image.
    _XImage* grab(unsigned long window, int x, int y, unsigned width, unsigned height, bool* shared);

    X11Display m_display;
    std::optional<Facts> m_facts;
    std::unique_ptr<SharedImage> m_shared;
    std::optional<bool> m_shmAvailable;
    /// Followed windows whose DestroyNotify came.
    QSet<quint64> m_endedWindows;

public:
    ~X11ActiveWindow() override;
};

} // namespace velm
