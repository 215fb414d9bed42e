#pragma once

#include "audio/AudioTapHub.h"
#include "audio/AudioTelemetry.h"
#include "audio/LinearResampler.h"
#include "audio/SafeAudioBuffer.h"
#include "audio/SampleRing.h"
#include "platform/AudioCapture.h"
#include "util/BackgroundTimer.h"

#include <QUuid>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class QThread;

namespace velm {

class Debouncer;
class SerialExecutor;

/// How device channels become the one delivered channel.
struct ChannelMode {
    enum class Kind { specificChannel, sumChannels };
    Kind kind = Kind::sumChannels;
    int channel = 0;              ///< specificChannel: index, clamped to the device.
    std::vector<int> channelList; ///< sumChannels: indices to average; empty = all.
    bool operator==(const ChannelMode&) const = default;
};

/// The one owner of the microphone. Opens the input through an AudioCapture
/// backend while at least one tap is registered and hands every block, mono
/// float at 16000 Hz clipped to -1...1, to every tap on its processing thread.
/// Follows default-input changes, moves on request and rebuilds a stalled
/// stream. The real-time callback only copies into a bounded ring; a slow
/// tap makes the ring fill and blocks are dropped (counted and logged), so
/// memory stays bounded.
class SafeAudioManager {
public:
    static constexpr double kOutputSampleRate = 16000;

    struct Config {
        double healthCheckInterval = 2.0; ///< seconds
        double maxCallbackGap = 3.0;      ///< seconds without a block that count as a stall
        double deviceChangeDebounce = 0.3;
        qint64 maxBufferFrames = 160000;  ///< device frames waiting for processing, at least
        /// Seconds of the device's rate waiting for processing, at least:
        /// a 48 kHz device keeps as long a stall as a 16 kHz one.
        double maxBufferSeconds = 10.0;
        /// Seconds a tap's removal waits at most for the blocks delivered before it.
        double drainTimeout = 0.3;
    };
    enum class State { idle, starting, recording, stopping, pendingStop };
    using Tap = std::function<void(const SafeAudioBuffer&)>;
    /// How soon a tap needs the audio: `prompt` as the device delivers it (a
    /// dictation reads the last audio at its stop key); `batched` may take it
    /// a pace later (a meeting). Only while every tap is batched does the
    /// backend pace its stream; a prompt tap ends the pace at once.
    enum class Delivery { prompt, batched };

    /// Construct on the main thread (device-change debouncing runs there).
    explicit SafeAudioManager(std::unique_ptr<AudioCapture> capture);
    SafeAudioManager(std::unique_ptr<AudioCapture> capture, Config config);
    ~SafeAudioManager();
    SafeAudioManager(const SafeAudioManager&) = delete;
    SafeAudioManager& operator=(const SafeAudioManager&) = delete;

    /// Registers `handler` and starts capture when idle; throws the AudioError
    /// of a failed start (the tap is then not registered). Any thread but the
    /// main thread and the processing thread: blocks while the stream is built.
    QUuid registerMicTap(uint32_t preferredDevice, Tap handler, Delivery delivery = Delivery::prompt);
    /// Removes the tap; stops capture when it was the last. Unknown ids are
    /// ignored. Same threads as registerMicTap; never from inside a tap.
    void removeMicTap(const QUuid& id);
    /// removeMicTap without the stop: what the device delivered reaches the
    /// tap, and the stream keeps running (its output goes nowhere) until
    /// stopWhenUnused(), which the caller runs later off its latency path.
    /// False when the tap was not registered any more.
    bool detachMicTap(const QUuid& id);
    /// Stops capture when no tap is registered. Same threads as registerMicTap.
    void stopWhenUnused();
    /// Moves capture to `deviceID` on the restart thread. Any thread; non-blocking.
    void scheduleRestart(uint32_t deviceID);

    AudioTelemetry& telemetry() { return m_telemetry; }
    const AudioBackpressureManager& backpressure() const { return m_backpressure; }
    State state() const { return m_state.load(); }
    uint32_t currentDeviceID() const { return m_currentDeviceID.load(); }
    int tapCount() const { return m_micTaps.count(); }
    qint64 callbackCount() const { return m_callbackCount.load(); }
    /// Whether the backend hands the blocks over in batches now.
    bool isBatched() const { return m_batched.load(); }

    /// Linear conversion of one block from `from` to `to` Hz, positions from 0.
    static std::vector<float> resample(const std::vector<float>& input, double from, double to);
    /// One channel out of `frameCount` interleaved frames of `channels`.
    static void mixDown(const float* interleaved, uint32_t frameCount, uint32_t channels, const ChannelMode& mode,
                        std::vector<float>& out);

private:
    bool startRecording(uint32_t deviceID);
    void stopRecording();
    /// Lets what the device delivered reach the tap, then removes it. Holds m_subscriptionLock.
    bool detachMicTapLocked(const QUuid& id);
    /// Paces the backend while every tap is batched, else ends its pace. Holds m_subscriptionLock.
    void updatePaceLocked();
    /// Waits until the processing thread has handled every frame queued so
    /// far, or `timeout` has passed.
    void waitForProcessing(std::chrono::milliseconds timeout);
    /// Processing thread: wakes a waitForProcessing() after frames were handled.
    void notifyProcessed();
    void stopEngine();
    void prepareAudioUnit(uint32_t deviceID);
    void buildAudioUnit(uint32_t deviceID);
    void tearDownAudioUnit();
    void resetPipelineLocked();
    void renderInput(const float* interleaved, uint32_t frameCount);
    void processingLoop();
    /// Any thread, the real-time one included: never takes m_wakeMutex.
    void wakeProcessing();
    /// Off the real-time thread: a wake that a processing thread about to sleep cannot miss.
    void wakeProcessingLocked();
    void processPending();
    void processAudio(const float* interleaved, uint32_t frameCount);
    void restartSubscribedMicrophone(std::optional<uint32_t> deviceID, bool rebuild);
    void installDeviceListener();
    void startHealthCheck();
    void checkHealth();
    static qint64 nowMs();

    const Config m_config;
    const ChannelMode m_channelMode;
    std::unique_ptr<AudioCapture> m_capture;

    // Stream and conversion state, guarded by m_unitMutex. The real-time
    // thread touches only the ring, the back-pressure counters and the atomics.
    std::mutex m_unitMutex;
    std::optional<uint32_t> m_preparedDeviceID;
    AudioCapture::Format m_inputFormat;
    SampleRing m_ring;
    std::size_t m_ringSamples = 0; ///< What the built unit's ring holds when started.
    std::atomic<uint32_t> m_ringChannels{0};
    LinearResampler m_resampler;
    std::vector<float> m_scratch;
    std::vector<float> m_mono;
    std::vector<float> m_converted;

    std::atomic<State> m_state{State::idle};
    std::atomic<uint32_t> m_currentDeviceID{0};
    AudioBackpressureManager m_backpressure;
    AudioTelemetry m_telemetry;
    std::atomic<qint64> m_lastCallbackTimeMs{0};
    std::atomic<qint64> m_callbackCount{0};
    qint64 m_loggedDrops = 0; ///< Processing thread only.
    std::atomic<qint64> m_framesQueued{0};    ///< Frames accepted into the ring.
    /// When the device's frame m_framesQueued counts as 0 was captured, by the
    /// newest stamped block; NaN while the backend tells no capture times.
    std::atomic<double> m_frameZeroCapturedAt{std::numeric_limits<double>::quiet_NaN()};
    std::atomic<double> m_captureRate{0}; ///< m_inputFormat's rate, for the real-time thread.
    std::atomic<qint64> m_framesProcessed{0}; ///< Frames taken out of the ring and handled.
    std::mutex m_broadcastMutex;              ///< Held while a block is handed to the taps.
    // A stop sleeps on this until the processing thread has caught up; it is
    // told the moment the last frame is handled instead of looking again later.
    std::mutex m_processedMutex;
    std::condition_variable m_processedChanged;
    std::atomic<int> m_processedWaiters{0};

    AudioTapHub<SafeAudioBuffer> m_micTaps;
    std::mutex m_subscriptionLock;
    BackgroundTimer m_healthCheckTimer; ///< Under m_subscriptionLock.
    bool m_listenerInstalled = false;   ///< Under m_subscriptionLock.
    std::vector<QUuid> m_batchedTaps;   ///< Under m_subscriptionLock.
    /// The backend hands blocks over in batches and tells each batch's end:
    /// the processing thread is woken once a batch, not for every block.
    std::atomic<bool> m_batched{false};

    // Wakes the processing thread. Not std::counting_semaphore: GCC 12's
    // spins in sched_yield before sleeping, and a thread that yields at
    // every block is pushed back by the scheduler behind busy processes for
    // seconds while the ring overflows. The real-time thread sets the flag
    // and notifies without the mutex; a wake lost in that gap costs at most
    // the wait's timeout, never audio. Idle (no stream), nothing comes from
    // the real-time thread and the wait has no timeout: a start wakes it
    // with the mutex held.
    std::mutex m_wakeMutex;
    std::condition_variable m_wakeChanged;
    std::atomic<bool> m_wakePending{false};
    std::atomic<bool> m_quit{false};
    std::atomic<bool> m_shuttingDown{false};
    QThread* m_processingThread = nullptr;
    std::unique_ptr<SerialExecutor> m_restartQueue;
    Debouncer* m_deviceChangeDebouncer = nullptr; ///< Main thread.
};

} // namespace velm
