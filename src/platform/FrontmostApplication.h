#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>
#include <optional>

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

/// Tells which application is in front and when that changes.
class FrontmostApplicationSource {
public:
    virtual ~FrontmostApplicationSource() = default;
    /// The application of the active window, none when no window is active.
    /// Main thread only.
    virtual std::optional<RunningApplication> frontmostApplication() = 0;
    /// Called on the main thread after the active window changed.
    virtual void setChangeHandler(std::function<void()> handler) = 0;
};

} // namespace velm
