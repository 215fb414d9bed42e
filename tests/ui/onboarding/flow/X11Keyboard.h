#pragma once

#include <QString>

#include <functional>

#include <gtest/gtest.h>

// Only the XK_ names: Xlib's own macros clash with Qt's headers.
#include <X11/keysym.h>

class QWidget;
struct _XDisplay;

namespace velm::test {

/// Keys for the X11 cases of the onboarding: sent through the XTest
/// extension, they go where the X server's focus is, as a user's do.
class X11Keyboard {
public:
    X11Keyboard();
    ~X11Keyboard();
    X11Keyboard(const X11Keyboard&) = delete;
    X11Keyboard& operator=(const X11Keyboard&) = delete;

    bool isOpen() const { return m_display; }
    /// Presses and releases the key of `symbol` (an XK_ name).
    void press(unsigned long symbol);
    bool windowManagerRuns() const;
    /// Whether the X server sends the keys to `window` (a top level): Qt
    /// may call a window active a moment before the server's focus is there.
    bool hasInputFocus(const QWidget& window) const;
    /// Tabs until `target` has the keyboard focus.
    ::testing::AssertionResult tabTo(const std::function<bool(QWidget*)>& target);

    /// A widget as a failure message names it: its class, the name a screen
    /// reader reads, its window.
    static QString describe(const QWidget* widget);

private:
    _XDisplay* m_display;
};

} // namespace velm::test
