#pragma once

#include <functional>

class QWidget;

namespace velm {

/// The one place where a window of ours shows itself with the keyboard focus
/// without the user asking for it there and then. While `focusHeld` says a
/// dictation is on its way into the user's field (and a little after, while
/// its paste may still go out), windows are shown and raised but never
/// activated: the focus would take the paste with it. Main thread only.
class WindowActivationGuard {
public:
    /// Empty `focusHeld`: nothing ever holds the focus.
    explicit WindowActivationGuard(std::function<bool()> focusHeld = {});

    /// Whether a window of ours may take the focus now.
    bool mayActivate() const;
    /// Shows (restored if minimised) and raises `window` and activates it;
    /// while the focus is held, it declines the focus until the hold ends
    /// and is activated then.
    void bringForward(QWidget& window) const;
    /// Activates `window` (already shown) unless the focus is held.
    void activate(QWidget& window) const;

    /// The guard for a window given none: nothing holds the focus.
    static const WindowActivationGuard& orUnheld(const WindowActivationGuard* guard);

    /// Shows `window` declining the focus this once; a later show takes it
    /// as usual (unless the window declines it itself).
    static void showWithoutActivating(QWidget& window);

private:
    static constexpr int kReleasePollMs = 100;
    /// A hold that never ends leaves the window shown without the focus.
    static constexpr int kMostReleasePolls = 600;
    static void restore(QWidget& window);
    static void setAcceptsFocus(QWidget& window, bool accepts);
    void activateWhenReleased(QWidget& window) const;

    std::function<bool()> m_focusHeld;
};

} // namespace velm
