#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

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

class ActiveWindow {
public:
    virtual ~ActiveWindow() = default;
    /// None when no window is active or the desktop does not say. Main thread only.
    virtual std::optional<ActiveWindowInfo> activeWindow() = 0;
    /// A digest of the pixels the active window shows now, to tell whether
    /// anything in it changed; none where it cannot be seen. Main thread only.
    virtual std::optional<quint64> activeWindowLook() { return std::nullopt; }
};

} // namespace velm
