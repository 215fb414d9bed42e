#pragma once

class QWidget;

namespace velm {

/// What the meeting window controllers and the genie ask of a meeting
/// window: `MeetingPanelWindow` on screen, a fake in tests. Main thread only.
class MeetingWindowSurface {
public:
    virtual ~MeetingWindowSurface() = default;
    /// The top-level widget (the genie snapshots and moves it).
    virtual QWidget* widget() = 0;
    /// Shows it and brings it to the front; it takes the keyboard only when
    /// this application is the active one.
    virtual void present() = 0;
    /// Shows it in front with the keyboard focus, whichever application is
    /// active: the user asked for it from outside (the recorder pill, the
    /// meetings list).
    virtual void activate() = 0;
    virtual bool isShown() const = 0;
    /// It is the active window.
    virtual bool isKeyWindow() const = 0;
    /// Minimises it through the window manager.
    virtual void miniaturize() = 0;
    virtual bool isMiniaturized() const = 0;
    virtual void deminiaturize() = 0;
    /// Closes it without asking the delegate whether it may.
    virtual void closeDirectly() = 0;
    /// No text field of it keeps the keyboard focus: its first other
    /// control takes it.
    virtual void clearFocus() = 0;
};

} // namespace velm
