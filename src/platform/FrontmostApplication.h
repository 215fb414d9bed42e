#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <optional>
#include <vector>

namespace velm {

/// The application whose window is active.
struct RunningApplication {
    qint32 processIdentifier = 0;
    quint64 windowIdentifier = 0;
    /// The name people know it by (the desktop entry's Name, else the window class).
    QString localizedName;
    /// The window's class (the second WM_CLASS string on X11).
    QString windowClass;
    /// The desktop entry id without ".desktop", empty when none was found.
    QString desktopFileId;
    /// The catalogues' identifier of the application, empty when the
    /// application identity table has no entry for it.
    QString bundleIdentifier;
    QString windowTitle;
    /// The desktop entry file, empty when none was found.
    QString desktopFilePath;

    bool operator==(const RunningApplication&) const = default;
};

/// A window's own icon as the window manager publishes it: rows of
/// non-premultiplied ARGB pixels, `width` × `height` of them.
struct WindowIconPixels {
    int width = 0;
    int height = 0;
    std::vector<quint32> argb;
};

/// Tells which application is in front and when that changes.
class FrontmostApplicationSource {
public:
    virtual ~FrontmostApplicationSource() = default;
    /// The application of the active window, none when no window is active.
    /// Main thread only.
    virtual std::optional<RunningApplication> frontmostApplication() = 0;
    /// The applications of the desktop's windows, in the window manager's
    /// order; empty when the backend cannot list them. Main thread only.
    virtual QList<RunningApplication> runningApplications() { return {}; }
    /// Called on the main thread after the active window changed.
    virtual void setChangeHandler(std::function<void()> handler) = 0;
    /// The icon a window publishes for itself, the one nearest `side` pixels
    /// square; none when it publishes none or the backend cannot read it.
    virtual std::optional<WindowIconPixels> windowIcon(quint64 /*windowIdentifier*/, int /*side*/)
    {
        return std::nullopt;
    }
};

} // namespace velm
