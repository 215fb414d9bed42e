#pragma once

class QWidget;

namespace velm {

/// The coding agent's chat surface, shown above the recording window while an
/// agent request waits for an answer. The windows only place and hide it.
/// Main thread only.
class ChatSurface {
public:
    virtual ~ChatSurface() = default;
    /// The panel's own top-level window (shown, hidden, made transparent by the caller).
    virtual QWidget& window() = 0;
    /// True until the panel has measured its content: the recording window
    /// stays transparent meanwhile.
    virtual bool needsMeasurement() const = 0;
    /// Follows `recordingWindow`'s moves and size from now on.
    virtual void attach(QWidget& recordingWindow) = 0;
    /// Stops following; `restoreTrackedAlpha` gives a recording window left
    /// transparent its full opacity back.
    virtual void detach(bool restoreTrackedAlpha) = 0;
    /// Stops following at once, forgets the followed window and any width
    /// animation target, without touching the recording window.
    virtual void stopTracking() = 0;
    /// The next show fades in again.
    virtual void resetFadeIn() = 0;
};

} // namespace velm
