#pragma once

#include <QString>

#include <memory>
#include <mutex>
#include <optional>

namespace velm {

/// Frame-timing figures of one glow: frames drawn, frames that came late
/// (a gap over 1.5 frame intervals), the worst gap, and the worst delay of
/// a probe queued to the main thread from a frame. Shared between the view
/// and the render thread. Any thread; non-blocking.
class AuroraFramePacing : public std::enable_shared_from_this<AuroraFramePacing> {
public:
    struct Figures {
        int frames = 0;
        int late = 0;
        double worstGap = 0;     ///< seconds
        double worstMainLag = 0; ///< seconds
    };

    /// A frame drawn at `timestamp` (seconds of a steady clock) with
    /// `interval` seconds between frames at the rate asked for; queues one
    /// main-thread probe unless one is on its way.
    void tick(double timestamp, double interval);
    /// Drawing stopped: the next frame measures no gap.
    void forgetLast();
    Figures figures() const;

    /// The report of the frames so far ("[Aurora] frames=… late=… worstGap=…ms
    /// worstMainLag=…ms"), then the counters start again; nothing when no
    /// frame was drawn.
    std::optional<QString> takeReport();

    /// Seconds of the steady clock the ticks use.
    static double now();
    static bool isLate(double gap, double interval) { return gap > 1.5 * interval; }

private:
    void probeMainThread();

    mutable std::mutex m_mutex;
    std::optional<double> m_last;
    Figures m_figures;
    bool m_probeInFlight = false;
};

} // namespace velm
