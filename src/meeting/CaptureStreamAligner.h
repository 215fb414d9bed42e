#pragma once

#include <QtGlobal>

#include <vector>

namespace velm {

/// Keeps one captured stream of a meeting in step with the meeting timeline
/// by its capture times. The first buffer lands where its capture time says
/// (silence before it, or its head cut off when that lies in the past); later
/// buffers are resampled by a hair, so that the stream follows the steady
/// clock whatever its device's clock does, and a stream that lost or gained
/// a whole stretch (an overrun, a server hiccup) is put back at once.
/// A plain object of the capture executor.
class CaptureStreamAligner {
public:
    /// Beyond this misplacement the stream is put back in one step, not slewed.
    static constexpr qint64 kResyncSamples = 800;
    /// How far the rate may be bent to catch up: 0.5 %.
    static constexpr double kMaxRateCorrection = 0.005;

    /// Appends `input` to `staged`, whose end lies at `stagedEnd` on the
    /// timeline; `firstIndex` is where the buffer's first sample belongs (its
    /// capture time on the timeline, fractional).
    void append(const std::vector<float>& input, double firstIndex, qint64 stagedEnd, std::vector<float>& staged);
    /// Forgets the stream's placement: the next buffer is placed anew.
    void reset();

    bool isPlaced() const { return m_placed; }
    /// Where the stream stands against its capture times, in samples:
    /// positive when it lies later on the timeline than it was captured.
    double offsetSamples() const { return m_smoothedError; }
    /// The current resampling step (input samples per output sample).
    double step() const { return m_step; }

private:
    void resample(std::vector<float>& staged);

    bool m_placed = false;
    std::vector<float> m_pending; ///< Input not yet consumed, one sample of history first.
    double m_position = 1;        ///< Read position in m_pending of the next output sample.
    double m_step = 1;
    double m_smoothedError = 0;
};

} // namespace velm
