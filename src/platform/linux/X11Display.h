#pragma once

#include <QString>

#include <memory>

using Display = struct _XDisplay;

namespace velm {

/// A private Xlib connection; each backend owns one so that none depends on
/// the toolkit's connection or on another backend's threads.
class X11Display {
public:
    /// Opens `displayName` (the DISPLAY variable when empty); check isOpen().
    explicit X11Display(const QString& displayName = {});
    ~X11Display();
    X11Display(const X11Display&) = delete;
    X11Display& operator=(const X11Display&) = delete;

    bool isOpen() const { return m_display != nullptr; }
    Display* get() const { return m_display; }

private:
    Display* m_display = nullptr;
};

} // namespace velm
