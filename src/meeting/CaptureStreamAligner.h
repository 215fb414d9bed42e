#pragma once

#include <QtGlobal>

#include <vector>

namespace velm {

/// Keeps one captured stream of a meeting in step with the meeting timeline
/// by its capture times. The first buffer lands where its capture time says
/// (silence before it, or its head cut off when that lies in the past; a
/// buffer wholly in the past is left out, and the next one placed). Over
/// the stream's first half second, while the sound server's latency figure
/// settles, the placement follows the capture times in steps. Afterwards a
/// stretch the stream lost is filled with silence at once; a stream that
/// stands too late on the timeline (it was padded while its audio was still
/// on the way) or drifts with its device's clock is put back in its pauses,
/// by leaving out quiet samples or adding silence, only once a pause has
/// lasted a while: a sentence keeps its sound and the lengths of its own
/// gaps, sample for sample, and no captured sound is ever dropped. A stream
/// that gives no pause for seconds (music) is resampled by a hair instead.
/// A plain object of the capture executor.
class CaptureStreamAligner {
public:
    /// Beyond this misplacement the stream is put back in steps, not slewed.
    static constexpr qint64 kResyncSamples = 800;
    /// While the stream settles, misplacements beyond this are put back in steps.
    static constexpr qint64 kSettlingToleranceSamples = 32;
    static constexpr qint64 kSettlingSamples = 8000;
    /// Misplacements within this are capture-time jitter and left alone.
    static constexpr double kDeadBandSamples = 48;
    /// How far the rate of a stream without pauses may be bent to follow a
    /// device's clock: 0.2 %, far beyond any sound card's drift.
    static constexpr double kMaxRateCorrection = 0.002;
    /// A 10 ms window whose RMS level stays below this may be shortened.
    static constexpr float kQuietLevel = 0.01f;
    /// Only once a pause has lasted this long (samples) is it shortened or lengthened.
    static constexpr qint64 kPauseSamples = 3200;
    /// A stream that gave no pause for this long (samples) is resampled instead.
    static constexpr qint64 kNoPauseSamples = 5 * 16000;

    /// Appends `input` to `staged`, whose end lies at `stagedEnd` on the
    /// timeline; `firstIndex` is where the buffer's first sample belongs (its
    /// capture time on the timeline, fractional).
    void append(const std::vector<float>& input, double firstIndex, qint64 stagedEnd, std::vector<float>& staged);
    /// Forgets the stream's placement: the next buffer is placed anew.
    void reset();

    bool isPlaced() const { return m_placed; }
    /// Where the stream stands against its capture times, in samples:
    /// positive when it lies later on the timeline than it was captured.
    double offsetSamples() const { return m_smoothedError + double(m_catchUp - m_holdBack); }
    /// The current resampling step (input samples per output sample).
    double step() const { return m_step; }
    /// Quiet samples still to leave out to catch up.
    qint64 catchUpSamples() const { return m_catchUp; }
    /// Silence still to put in at the next pause.
    qint64 holdBackSamples() const { return m_holdBack; }

private:
    void resample(std::vector<float>& staged);
    bool isQuietAt(std::size_t index) const;

    bool m_placed = false;
    std::vector<float> m_pending; ///< Input not yet consumed, one sample of history first.
    double m_position = 1;        ///< Read position in m_pending of the next output sample.
    double m_step = 1;
    double m_smoothedError = 0;
    qint64 m_sincePlaced = 0; ///< Input samples taken since the placement.
    qint64 m_catchUp = 0;
    qint64 m_holdBack = 0;
    std::size_t m_judgedUntil = 0; ///< m_pending up to this index was judged quiet or not.
    qint64 m_quietRun = 0;         ///< Quiet samples judged in a row, up to m_judgedUntil.
    qint64 m_sincePause = 0;       ///< Samples judged since the last pause.
};

} // namespace velm
