#pragma once

namespace velm {

/// How a locked meeting's panes look: dimmed from the end of a recording
/// until its summary lands, with a brief brightening on each lock pulse
/// (painted as a white overlay of this strength).
struct MeetingLockLook {
    static constexpr double kLockedOpacity = 0.55;
    static constexpr double kFlashPeak = 0.32;
    static constexpr double kFlashRise = 0.12; ///< seconds to the peak
    static constexpr double kFlashFall = 0.5;  ///< seconds back to nothing

    static double opacity(bool locked) { return locked ? kLockedOpacity : 1.0; }
    /// The flash's strength `elapsed` seconds after the pulse: a straight
    /// rise to the peak, then a straight fall; 0 before and after.
    static double flash(double elapsed);
    static double flashDuration() { return kFlashRise + kFlashFall; }
};

} // namespace velm
