#pragma once

#include "meeting/MeetingAudioClock.h"
#include "util/SoundCaptureClock.h"

#include <QDateTime>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

namespace velmoecho {
class EchoCanceller;
}

namespace velm {

class RecordingSession;
class SerialExecutor;

/// Turns the microphone and the system audio of one meeting into one
/// recording. Buffers arrive on foreign threads and are admitted under the
/// capture lock, in batches, onto the capture executor, a serial thread of its own, where
/// they are placed on the meeting timeline and staged. The system audio's echo
/// is removed from the microphone as captured, before placement, for buffers
/// that carry capture times (CaptureEchoRemover), else as soon as both staged
/// streams hold a stretch;
/// a flush aligns what is left, mixes the two within ±1 and hands them on in
/// timeline order. The lock is never held while waiting on the executor. All
/// audio is mono float at 16 kHz.
class MeetingCapturePipeline {
public:
    static constexpr int kSampleRate = 16000;
    /// How far the lagging stream may stay behind after a periodic flush.
    static constexpr qint64 kPeriodicBoundSamples = 4000;
    /// Samples at or below this magnitude leave the limiter unchanged.
    static constexpr float kLimiterKnee = 0.9f;
    /// Admitted buffers are handed to the executor in batches of about this
    /// many samples (both streams together), so that it wakes some twenty
    /// times a second instead of once per buffer; anything that reads or
    /// flushes the staging hands on what is still batched first.
    static constexpr std::size_t kAdmitBatchSamples = 1600;

    /// One mix and its range [from, to) of the meeting timeline; capture executor.
    using MixHandler = std::function<void(const std::vector<float>& mix, qint64 from, qint64 to)>;
    /// The cleaned microphone and the system audio of one flush, before the
    /// mix, [from, to) of the meeting timeline; capture executor.
    using SourcesHandler = std::function<void(const std::vector<float>& microphone, const std::vector<float>& system,
                                              qint64 from, qint64 to)>;
    /// Makes the echo canceller of a meeting (16 kHz, delay hint in ms); may return null.
    using CancellerFactory = std::function<std::unique_ptr<velmoecho::EchoCanceller>(int delayMs)>;
    /// The clock capture times are told on (SoundCaptureClock::now unless a test scripts it).
    using CaptureClock = std::function<double()>;
    /// The canceller's reference is read this far ahead of the microphone, so
    /// that it leads the echo even where the alignment errs by a few
    /// milliseconds.
    static constexpr int kEchoLookAheadMs = 20;
    /// The stream delay the canceller is told: with both streams at their
    /// capture times, what is left is the look-ahead and the loudspeaker's way
    /// to the microphone, put at the shortest way (a laptop's 10 ms), so that
    /// no echo comes before the canceller's filter; a longer one lies within
    /// the filter or is found by the canceller's own search. Told the middle
    /// of what rooms give (60 ms), a 10 ms echo lay before the filter until
    /// that search moved it: 2.5 s of echo, 4 to 13 s on a busy machine.
    static constexpr int kEchoStreamDelayMs = kEchoLookAheadMs + 10;
    /// Where the echo is put behind its reference once measured on the call's
    /// first words: 10 ms inside the canceller's filter, so that an echo
    /// measured a little late still starts within it, and a loudspeaker far
    /// behind its reference (150 ms and more) is followed from the first words on.
    static constexpr int kEchoPlacementMs = kEchoStreamDelayMs + 10;
    static constexpr qint64 kEchoLookAheadSamples = qint64(kSampleRate) * kEchoLookAheadMs / 1000;

    struct Options {
        bool systemAudio = true; ///< an echo canceller for the microphone
        bool roomEcho = false;   ///< a second canceller removing the microphone from the system audio
    };

    explicit MeetingCapturePipeline(CancellerFactory makeCanceller = {}, CaptureClock captureClock = {});
    ~MeetingCapturePipeline();
    MeetingCapturePipeline(const MeetingCapturePipeline&) = delete;
    MeetingCapturePipeline& operator=(const MeetingCapturePipeline&) = delete;

    // Lifecycle; main thread.
    /// Accepts buffers for `session` from now on, with fresh staging, clock
    /// and cancellers, and writes each flush through `onMix`.
    void begin(const RecordingSession* session, const QDateTime& now, Options options, MixHandler onMix);
    /// Also hands each flush's two sources to `onSources` (the speaker
    /// labelling's feed) until the next `begin`; call after `begin`.
    void setSourcesHandler(SourcesHandler onSources);
    /// Accepts no more buffers; staged audio stays for `drain`.
    void stopAccepting();
    /// Synchronously on the executor: a final flush, or, when discarding,
    /// nothing written; then no more mixes. The lock is not held meanwhile.
    void drain(bool discarding);
    /// Queues a periodic flush. Any thread.
    void flushSoon();
    /// Stops admission, then queues a final flush of what is staged.
    void pause();
    /// Buffers heard from `now` on are admitted again, on a new clock epoch
    /// that continues where the recording ends.
    void resume(const QDateTime& now);
    /// A new system-audio subscription: buffers of older ones are ignored.
    int renewSystemSubscription();
    int systemSubscription() const;

    // Admission; any thread, non-blocking. `heardAt` is when the buffer
    // arrived; `capturedAt` when its first sample was captured, on the capture
    // clock (for the system audio: when it left the loudspeaker), unknown for
    // a source that cannot tell: such a buffer is placed by its arrival.
    bool admitMicrophone(const RecordingSession* session, std::vector<float> samples, const QDateTime& heardAt,
                         double capturedAt = SoundCaptureClock::kUnknown);
    bool admitSystem(const RecordingSession* session, int subscription, std::vector<float> samples,
                     const QDateTime& heardAt, double capturedAt = SoundCaptureClock::kUnknown);

    bool isPaused() const { return m_paused.load(); }
    void setMicMuted(bool muted) { m_micMuted.store(muted); }
    bool isMicMuted() const { return m_micMuted.load(); }
    /// The meeting timeline's length. Any thread.
    qint64 totalSamplesWritten() const { return m_totalSamplesWritten.load(); }

    /// Waits until the executor ran everything queued so far. Not on the executor.
    void waitUntilIdle();
    /// Staged counts and the clock, read on the executor. Not on the executor.
    struct Snapshot {
        qint64 microphone = 0;
        qint64 system = 0;
        MeetingAudioClock clock;
        /// Where each stream stands against its capture times (samples,
        /// positive: later on the timeline than captured); 0 when untimed.
        double microphoneOffset = 0;
        double systemOffset = 0;
        /// The canceller's own estimate of the echo's delay behind its reference; none yet.
        std::optional<int> echoDelayMs;
    };
    Snapshot snapshot();
    /// The audio clock as of the last flush. Any thread; non-blocking.
    MeetingAudioClock clock() const;

    /// The limiter of the mix: identity up to the knee, then a smooth curve
    /// that approaches but never reaches 1.
    static float softLimit(float sample);
    /// Element-wise sum, the shorter extended with zeros, then limited.
    static std::vector<float> mix(std::span<const float> microphone, std::span<const float> system);

private:
    struct Staging;
    /// A buffer admitted, waiting to be staged on the executor.
    struct Admitted {
        std::vector<float> samples;
        QDateTime heardAt;
        bool isSystem = false;
        double capturedAt = 0;
        double age = 0;
    };
    void runSync(std::function<void()> job);
    /// With m_captureLock held: queues the batched buffers, then `job`.
    void postLocked(std::function<void()> job);
    /// With m_captureLock held: batches one admitted buffer.
    void admitLocked(Admitted admitted);
    void handOnBatchLocked();
    // Capture executor only.
    void reset(Options options, MixHandler onMix);
    void append(std::vector<float> samples, const QDateTime& heardAt, bool isSystem, double capturedAt, double age);
    /// Places a timed buffer on the timeline through its stream's aligner.
    void place(const std::vector<float>& samples, bool isSystem, double capturedAt);
    qint64 echoLookAhead() const;
    /// Runs the cancellers over every staged sample whose reference is staged too.
    void cancelReady();
    /// Runs the cancellers over the staged samples up to `end` not yet cleaned.
    void cancelUpTo(std::size_t end);
    void logEchoDelay();
    void flush(bool final);
    void rebase();

    CancellerFactory m_makeCanceller;
    CaptureClock m_captureClock;
    std::unique_ptr<Staging> m_staging; ///< Capture executor only.
    std::unique_ptr<SerialExecutor> m_executor;

    mutable std::mutex m_captureLock;
    const RecordingSession* m_captureSession = nullptr; ///< Guarded by m_captureLock.
    QDateTime m_captureResumedAt;                       ///< Guarded by m_captureLock.
    int m_systemSubscription = 0;                       ///< Guarded by m_captureLock.
    std::vector<Admitted> m_batch;                      ///< Guarded by m_captureLock; in admission order.
    std::size_t m_batchSamples = 0;                     ///< Guarded by m_captureLock.

    mutable std::mutex m_clockMutex;
    MeetingAudioClock m_publishedClock; ///< Guarded by m_clockMutex.

    std::atomic<bool> m_paused{false};
    std::atomic<bool> m_micMuted{false};
    std::atomic<qint64> m_totalSamplesWritten{0};
};

} // namespace velm
