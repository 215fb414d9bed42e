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
/// own capture time plus a look-ahead, and that pairing is fixed by the first
/// buffers of each stream: the placement of the streams on the timeline
/// follows the sound server's latency figures, whose swings of a few
/// milliseconds would move the echo against its reference each time and
/// send the canceller back to learning the room (and cutting the near end
/// meanwhile). Only a stream that loses or repeats more than kRepairSamples
/// is paired anew. A microphone buffer waits for its reference; one that
/// waited kLongestWaitSamples is cleaned against silence where the
/// reference is missing. The cleaned buffers keep their lengths and capture
/// times, whatever the canceller's own latency. A plain object of the capture
/// executor.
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

    /// `canceller` is not owned and outlives this object.
    CaptureEchoRemover(velmoecho::EchoCanceller& canceller, long lookAheadSamples);

    void addReference(const std::vector<float>& samples, double capturedAt);
    /// Queues a microphone buffer; returns the buffers cleaned so far, in order.
    std::vector<Cleaned> addMicrophone(std::vector<float> samples, double capturedAt);
    /// Cleans everything queued, silence as the reference where none came.
    std::vector<Cleaned> drain();
    /// Forgets both streams' pairing (a new epoch); call after drain.
    void reset();

    std::size_t pendingMicrophoneSamples() const { return m_pendingSamples; }

private:
    struct Pending {
        std::vector<float> samples;
        double capturedAt = 0;
        long firstIndex = 0; ///< the microphone count at its first sample
    };
    struct Stream {
        std::optional<double> anchor; ///< capture time of sample 0
        long count = 0;               ///< samples taken
        /// Where a buffer captured at `capturedAt` belongs by the anchor.
        long indexAt(double capturedAt) const;
    };

    bool cleanFront(bool force);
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
};

} // namespace velm
