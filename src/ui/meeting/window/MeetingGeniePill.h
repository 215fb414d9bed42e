#pragma once

#include <QRectF>

namespace velm {

/// The recorder pill as the meeting window's genie sees it: where the
/// window lands and comes back from. `DynamicRecorderGeniePill` answers for
/// the real pill; tests use a fake. Main thread only.
class MeetingGeniePill {
public:
    virtual ~MeetingGeniePill() = default;
    /// The pill is on screen and large enough to aim at.
    virtual bool isReady() const = 0;
    /// Its body in screen coordinates.
    virtual QRectF anchorRect() const = 0;
    /// Makes the pill and brings it forward, unless the onboarding is shown.
    virtual void bringForward() = 0;
    /// The pill's entrance plays again (the window has landed in it).
    virtual void pulseEntrance() = 0;
};

} // namespace velm
