#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <utility>
#include <vector>

namespace velmoecho {
class EchoCanceller;
}

namespace velm {

/// Removes the system audio's echo from the microphone as the two devices
/// captured them, before either stream is placed on the meeting timeline.
/// Each microphone sample is paired with the system audio captured at its
/// own capture time plus a look-ahead, and that pairing is fixed once the
/// call's first remote sound comes (till then it follows the median of each
/// stream's last stamps): the placement of the streams on the timeline
/// follows the sound server's latency figures, whose swings of a few
/// milliseconds would move the echo against its reference each time and
/// send the canceller back to learning the room (and cutting the near end
/// meanwhile). Only a stream that loses or repeats more than kRepairSamples
/// is paired anew. A microphone buffer waits for its reference; one that
/// waited kLongestWaitSamples is cleaned against silence where the
/// reference is missing. The cleaned buffers keep their lengths and capture
/// times, whatever the canceller's own latency.
///
/// A fresh canceller leaves most of the echo of the call's first words while
/// it learns the room (and, for a loudspeaker far behind its reference, until
/// its own delay search moves it). So the microphone from the first remote
/// sound on is held until the reference has carried kTrainingSpeechSamples of
/// sound (kLongestHoldSamples at most): the echo's delay is measured on that
/// stretch and, where a placement is given, the pairing moved so that the
/// echo lies that far behind its reference, inside the canceller's filter;
/// the canceller then learns the stretch once and cleans it again for real,
/// each pass led in by the microphone and reference just before it (the
/// echo at the stretch's start comes from there).
/// The held microphone comes out late once, by the hold, never cut. A plain
/// object of the capture executor.
class CaptureEchoRemover {
public:
    static constexpr int kSampleRate = 16000;
    /// A capture time off its stream's count by more than this (50 ms) is a
    /// lost or repeated stretch, not jitter.
    static constexpr long kRepairSamples = 800;
    /// How much newer microphone audio a buffer waits behind for its reference (0.5 s).
    static constexpr std::size_t kLongestWaitSamples = 8000;

    struct Cleaned {
        std::vector<float> samples;
        double capturedAt = 0;
    };

    /// Remote sound the canceller learns on before the call's first words
    /// are cleaned (1 s), and the longest the microphone is held for it (3 s).
    /// A call that opens with a short hello and a pause reaches a second of
    /// speech only with the sentence after it: held 2 s, the canceller learnt
    /// on the hello alone and left its echo 18 to 25 dB down in one call of
    /// five, against 36 to 44 with the sentence's start learnt as well.
    static constexpr long kTrainingSpeechSamples = 16000;
    static constexpr long kLongestHoldSamples = 48000;
    /// The longest echo delay measured behind the reference (500 ms), and
    /// the furthest ahead of it an echo is looked for (250 ms): a system
    /// audio stream its latency figure dates late puts the echo of a
    /// loudspeaker close by before its reference, where no canceller reaches
    /// it, for the whole call.
    static constexpr long kLongestEchoLagSamples = 8000;
    static constexpr long kLongestEchoLeadSamples = 4000;
    /// Until the call's first remote sound, each stream's anchor is the
    /// median of what its last buffers tell: a stream's first stamps are off
    /// by 10 to 55 ms while the sound server's latency settles, and a pairing
    /// fixed by them can put the echo before its reference, where no
    /// measurement of the first words finds it.
    static constexpr std::size_t kSettlingBuffers = 25;

    /// `canceller` is not owned and outlives this object. `echoPlacementSamples`:
    /// where a measured echo is put behind its reference; 0 leaves the pairing
    /// as the capture times give it.
    CaptureEchoRemover(velmoecho::EchoCanceller& canceller, long lookAheadSamples, long echoPlacementSamples = 0);

    void addReference(const std::vector<float>& samples, double capturedAt);
    /// Queues a microphone buffer; returns the buffers cleaned so far, in order.
    std::vector<Cleaned> addMicrophone(std::vector<float> samples, double capturedAt);
    /// Cleans everything queued, silence as the reference where none came.
    std::vector<Cleaned> drain();
    /// Forgets both streams' pairing (a new epoch); call after drain.
    void reset();

    std::size_t pendingMicrophoneSamples() const { return m_pendingSamples; }
    /// Microphone held while the canceller learns the call's first words:
    /// audio on its way, not missing.
    std::size_t heldMicrophoneSamples() const { return m_heldSamples; }
    /// How far the pairing was moved to put the echo at its placement
    /// (samples, positive: the reference read further ahead); 0 before.
    long echoPlacementCorrection() const { return m_placementCorrection; }

private:
    struct Pending {
        std::vector<float> samples;
        double capturedAt = 0;
        long firstIndex = 0; ///< the microphone count at its first sample
    };
    struct Stream {
        std::optional<double> anchor; ///< capture time of sample 0
        long count = 0;               ///< samples taken
        /// Sample 0's capture time as the last buffers tell it, while settling.
        std::deque<double> recentAnchors;
        /// Where a buffer captured at `capturedAt` belongs by the anchor.
        long indexAt(double capturedAt) const;
        /// Takes the median of the last buffers' anchors, this one's (its
        /// first sample at `count`) included.
        void settle(double capturedAt);
    };

    bool cleanFront(bool force);
    /// The reference paired with `count` microphone samples from `firstIndex`.
    std::vector<float> referenceFor(long firstIndex, long count) const;
    void cleanForReal(Pending& buffer);
    /// Moves the pairing so that the held stretch's echo lies at the placement.
    void placeEcho();
    /// Lets the canceller learn the held stretch, then cleans it.
    void finishTraining();
    /// The echo's delay behind the reference over the held stretch, in
    /// samples; none without a clear one.
    std::optional<long> measureEchoLag() const;
    /// Feeds the canceller the microphone just before the held stretch with
    /// its reference, as the pairing now stands; output dropped.
    void leadIntoHeld();
    void handOut(std::vector<Cleaned>& out);
    std::optional<long> referenceOffset() const;

    velmoecho::EchoCanceller& m_canceller;
    long m_lookAhead;
    Stream m_microphone;
    Stream m_system;
    std::deque<float> m_reference;
    long m_referenceBase = 0; ///< reference index of m_reference's front
    std::deque<Pending> m_pending;
    std::size_t m_pendingSamples = 0;
    /// Lengths and capture times of the buffers through the canceller whose
    /// output is not all out yet.
    std::deque<std::pair<std::size_t, double>> m_cleaning;
    std::deque<float> m_output;
    std::size_t m_skip = 0; ///< canceller output still to drop: its latency
    long m_echoPlacement = 0;
    long m_placementCorrection = 0;
    bool m_echoPlaced = false;
    enum class Phase { listening, holding, trained };
    Phase m_phase = Phase::listening;
    std::deque<Pending> m_held;
    std::size_t m_heldSamples = 0;
    long m_heldSpeechSamples = 0;
    /// The microphone's last samples cleaned before any hold, up to the
    /// count m_leadInEnd.
    std::deque<float> m_leadIn;
    long m_leadInEnd = 0;
};

} // namespace velm
