#pragma once

#include "audio/MuffleSignalPath.h"
#include "audio/MuffleTapBackend.h"
#include "audio/TapMixer.h"
#include "platform/SystemAudioPermissionProvider.h"

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace velm {

/// The "muffle" playback behaviour: while the user records, other programs
/// keep playing, quieter and dull. It prepares the tap while muffle is
/// selected, ducks on engage, unducks on release and keeps the device
/// running for a while after; it follows output changes, sleep and wake and
/// other audio routers, and steps out to the volume path on every failure.
/// Public calls may come from any thread; the work runs on the control queue.
class SystemAudioProcessor {
public:
    enum class State { idle, ready, running };
    using FailureHandler = std::function<void(const ProcessorError&)>;

    struct Dependencies {
        MuffleTapBackend* backend = nullptr;
        MuffleControlQueue* queue = nullptr;
        /// The render thread's clock; the same clock as the queue's.
        MuffleSignalPath::UptimeClock uptime = nullptr;
        std::function<PermissionStatus()> permission;
        std::function<bool()> displayAsleep;
        /// A chained router has played nothing yet: ask the router watch to listen now.
        std::function<void()> askRouterWatchToListen;
    };

    static constexpr float kEngageCutoffHz = 400;
    static constexpr float kEngageGain = 0.4f;
    static constexpr double kEngageRampSeconds = 0.08;
    static constexpr double kReleaseRampSeconds = 0.15;
    static constexpr double kSessionWindowSeconds = 300;

    explicit SystemAudioProcessor(Dependencies dependencies);
    ~SystemAudioProcessor();
    SystemAudioProcessor(const SystemAudioProcessor&) = delete;
    SystemAudioProcessor& operator=(const SystemAudioProcessor&) = delete;

    /// Muffle is the chosen behaviour: keep the tap prepared.
    void select();
    void deselect();
    /// A recording begins. `completion` hears every failure, once, after which the caller lowers the volume.
    void engage(float cutoffHz, float gain, double rampSeconds, FailureHandler completion);
    void release(double rampSeconds);
    void updateMixerStatus(const TapMixerStatus& status);

    // What the sound server reports about the outputs.
    void defaultOutputChanged();
    void outputSampleRateChanged();
    void outputWentAway();
    // The machine's sleep.
    void willSleep();
    void didWake();

    bool isHoldingRelease() const { return m_holdingRelease.load(); }
    State state() const { return m_publishedState.load(); }
    MuffleSignalPath& signalPath() { return m_signal; }

private:
    template <typename Work> void onQueue(Work work);
    template <typename Work> std::shared_ptr<MuffleControlQueue::Pending> later(double seconds, Work work);

    void setState(State state);
    void prebuild();
    std::optional<ProcessorError> build();
    void teardown();
    void releaseTap(const QString& reason);
    std::optional<ProcessorError> startDevice();
    void stop(const QString& reason);
    void engageOnQueue(float cutoffHz, float gain, double rampSeconds, FailureHandler completion);
    void releaseOnQueue(double rampSeconds);
    void unduck(double rampSeconds);
    void holdRelease(double rampSeconds);
    void cancelHeldRelease();
    void startWatchdog();
    void watchdogTick();
    void checkForSilence();
    void checkForAudioAfterStart();
    void rebuild(const QString& reason);
    void fail(const ProcessorError& error, const QString& reason, double cooldownSeconds);
    void handOverFailure(const ProcessorError& error);
    void scheduleOutputChange(const QString& reason);
    void handleOutputChange(const QString& reason);
    void handleMixerChange();
    void uncoverVolume(const QString& output);
    bool builtOutputIsHandsFree();
    std::optional<bool> sweepInEffectIsClosing() const { return m_signal.sweepInEffectIsClosing(); }

    Dependencies m_dependencies;
    MuffleTapBackend& m_backend;
    MuffleControlQueue& m_queue;
    MuffleSignalPath m_signal;
    std::shared_ptr<int> m_lifetime = std::make_shared<int>(0);

    State m_state = State::idle;
    std::atomic<State> m_publishedState{State::idle};
    std::optional<MuffleOutput> m_builtOutput;
    bool m_stale = false;
    TapMixerStatus m_builtForMixers;
    TapMixerStatus m_mixerStatus;
    bool m_keepEngaged = false;
    bool m_recordingActive = false;
    double m_lastRecordingEnded = 0;
    double m_startedAt = 0;
    double m_failureCooldownUntil = 0;
    std::shared_ptr<MuffleControlQueue::Pending> m_watchdog;
    bool m_listening = false; ///< output notifications count only while a tap is built
    std::shared_ptr<MuffleControlQueue::Pending> m_pendingDeviceChange;
    std::optional<QString> m_pendingOutputChangeReason;
    std::optional<float> m_coveredVolume;
    std::shared_ptr<MuffleControlQueue::Pending> m_heldReleaseFallback;
    std::atomic<bool> m_holdingRelease{false};
    double m_heldReleaseRamp = 0;
    FailureHandler m_failureHandler;
    std::deque<double> m_recentRebuilds;
    bool m_rebuiltAfterDeafStart = false;
    bool m_zeroCheckInFlight = false;
    bool m_rebuiltForZeros = false;
    bool m_sleepObserversInstalled = false;
};

} // namespace velm
