#pragma once

#include "platform/ActiveWindow.h"
#include "platform/linux/X11Display.h"

#include <QElapsedTimer>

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

private:
    /// The client window of the active window; None when none is active.
    unsigned long activeClient();

    struct Facts {
        unsigned long window = 0;
        qint32 processIdentifier = 0;
        QString executablePath;
        QElapsedTimer age;
    };

    X11Display m_display;
    std::optional<Facts> m_facts;
};

} // namespace velm
