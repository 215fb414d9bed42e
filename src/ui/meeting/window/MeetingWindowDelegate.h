#pragma once

namespace velm {

/// What a meeting window tells its controller, as the window system
/// reports it: the user's close command (which the controller may refuse),
/// the focus, minimising and the close itself. Tests call these directly.
/// Main thread only.
class MeetingWindowDelegate {
public:
    virtual ~MeetingWindowDelegate() = default;
    /// The user asked to close the window; false keeps it open.
    virtual bool windowShouldClose() = 0;
    virtual void windowDidBecomeKey() = 0;
    virtual void windowDidResignKey() = 0;
    virtual void windowDidMiniaturize() = 0;
    virtual void windowDidDeminiaturize() = 0;
    /// The window is closing (after an allowed or a direct close).
    virtual void windowWillClose() = 0;
};

} // namespace velm
