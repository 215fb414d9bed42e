#pragma once

#include <QByteArray>
#include <QString>

using Display = struct _XDisplay;

namespace velm {

/// A private Xlib connection; each backend owns one so that none depends on
/// the toolkit's connection or on another backend's threads. It opens at the
/// first use, not when made: most backends are made at launch and used only
/// when a dictation or a window needs them, and every connection is a round
/// trip to the X server. Used from one thread at a time.
class X11Display {
public:
    /// For `displayName` (the DISPLAY variable when empty); nothing opens yet.
    explicit X11Display(const QString& displayName = {});
    ~X11Display();
    X11Display(const X11Display&) = delete;
    X11Display& operator=(const X11Display&) = delete;

    /// Opens the connection on the first call (a failed open is not tried again).
    bool isOpen() const { return get() != nullptr; }
    /// The connection, opened on the first call; null without a display.
    Display* get() const;

    /// Called, on the thread whose call found it, when any Xlib connection
    /// of the process breaks (the X server ended), before Xlib ends the
    /// process with exit(); none: Xlib's own handling. Returns the handler
    /// it replaces. Process-wide, as Xlib's handler is.
    using ConnectionLostHandler = void (*)();
    static ConnectionLostHandler setConnectionLostHandler(ConnectionLostHandler handler);

private:
    QByteArray m_name;
    mutable Display* m_display = nullptr;
    mutable bool m_openTried = false;
};

} // namespace velm
