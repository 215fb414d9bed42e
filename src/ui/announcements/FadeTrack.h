#pragma once

#include <QEasingCurve>

namespace velm {

/// The opacity of one element fading in or out along a timed curve, read at
/// any moment of the motion clock, so that views paint it frame by frame
/// and tests read it at chosen times.
class FadeTrack {
public:
    struct Timing {
        double duration = 0;
        double delay = 0;
        QEasingCurve curve;
    };

    /// Starts moving towards 1 (`visible`) or 0 from wherever it stands now.
    void setVisible(bool visible, double now, const Timing& timing);
    /// Jumps to 1 or 0 without motion.
    void reset(bool visible);
    bool isVisible() const { return m_visible; }
    double opacity(double now) const;
    bool isMoving(double now) const;

private:
    bool m_visible = false;
    double m_from = 0;
    double m_start = 0;
    Timing m_timing;
};

} // namespace velm
