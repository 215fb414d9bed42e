#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace velm {

/// Normalised second-order section (a0 divided out).
struct BiquadCoefficients {
    float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;

    /// The audio-equaliser cookbook's low-pass.
    static BiquadCoefficients lowPass(double frequencyHz, double q, double sampleRate);
};

/// A filter sweep the control side asks the audio thread to run.
struct SweepPlan {
    bool active = false;
    bool closing = false;
    std::int64_t totalFrames = 1;
    float snap = 3;
    float qEnd = 0.70710677f;
    float gainEndDb = 0;
    float restingFromHz = 400;
    float toHz = 20000;
    float gainStartDb = 0;
    float qStart = 0.70710677f;
    float fromHz = 400;
};

/// One interleaved float buffer as the sound server hands it over.
struct AudioBufferView {
    float* data = nullptr;
    int channels = 0;
    std::size_t byteSize = 0;
};

/// The "muffle" sound: other applications' playback made quieter, dull and a
/// little distant while the user dictates. `render` runs on the playback
/// stream's real-time thread: it never allocates, locks or blocks. Everything
/// else is the control side; `configureReverb` and `setSampleRate` only while
/// nothing renders.
class MuffleSignalPath {
public:
    static constexpr int kMaxChannels = 16;
    static constexpr float kButterworthQ = 0.70710677f;
    using UptimeClock = double (*)();

    explicit MuffleSignalPath(double sampleRate = 48000, UptimeClock uptime = nullptr);

    // Control side.
    void setSampleRate(double sampleRate);
    double sampleRate() const { return m_sampleRate; }
    void setCutoff(float cutoffHz);
    float cutoffHz() const { return m_cutoffHz.load(std::memory_order_relaxed); }
    void setTargetGain(float gain, double rampSeconds);
    /// Sets the ramp directly, as the release's own arithmetic asks.
    void setGainRamp(float targetGain, float rampFactor);
    void setLowPassMixRamp(float target, float step);
    void setReverbLevelRamp(float target, float step);
    void resetForStart(float gain, float mix);
    void configureReverb();
    void postSweep(const SweepPlan& plan);
    /// The sweep in effect: the posted one until the audio thread adopts it, then the running one.
    std::optional<bool> sweepInEffectIsClosing() const;
    /// Closes the gate and clears the bookkeeping before a start.
    void prepareForStart();
    void setDeviceInputBufferCount(int count) { m_deviceInputBufferCount = count; }

    // Read by the lifecycle from any thread.
    float targetGain() const { return m_targetGain.load(std::memory_order_relaxed); }
    float currentGain() const { return m_currentGain.load(std::memory_order_relaxed); }
    float lowPassMix() const { return m_lowPassMix.load(std::memory_order_relaxed); }
    float lowPassMixTarget() const { return m_lowPassMixTarget.load(std::memory_order_relaxed); }
    std::int64_t callbacksSinceStart() const { return m_callbacksSinceStart.load(std::memory_order_relaxed); }
    std::int64_t quietFrames() const { return m_quietFrames.load(std::memory_order_relaxed); }
    double lastIOTime() const { return m_lastIOTime.load(std::memory_order_relaxed); }
    bool heardAudioSinceStart() const { return m_heardAudioSinceStart.load(std::memory_order_relaxed); }
    float brightMix() const { return m_brightMix; }
    /// The sweep the audio thread runs; read it on that thread only.
    const SweepPlan& runningSweep() const { return m_sweep; }

    // Audio thread.
    void render(std::span<const AudioBufferView> input, std::span<const AudioBufferView> output);

private:
    struct ChannelTable {
        std::array<float*, kMaxChannels> base{};
        std::array<std::int64_t, kMaxChannels> stride{};
        std::array<std::int64_t, kMaxChannels> frames{};
        int count = 0;
        void fill(std::span<const AudioBufferView> buffers, int skip);
    };
    struct SweepValues {
        float gain;
        BiquadCoefficients mainFirst, mainRest, brightFirst, brightRest;
    };
    static constexpr int kReverbChannels = 2;
    static constexpr int kCombsPerChannel = 4;
    static constexpr int kAllpassesPerChannel = 2;

    static double warpedProgress(const SweepPlan& sweep, std::int64_t t);
    void markPostedSweepAdopted();
    float sweepFrequency(const SweepPlan& sweep, std::int64_t t) const;
    float sweepQ(const SweepPlan& sweep, std::int64_t t) const;
    SweepValues sweepValues(std::int64_t t) const;
    void applyCutoffChange();
    void setRestingSections();
    void adoptPendingSweep();
    float reverb(int channel, float input);

    UptimeClock m_uptime;
    double m_sampleRate;
    int m_deviceInputBufferCount = 0;

    // Written by the control side, read by the audio thread.
    std::atomic<float> m_targetGain{1};
    std::atomic<float> m_rampFactor{1};
    std::atomic<float> m_cutoffHz{400};
    std::atomic<std::uint64_t> m_cutoffGeneration{0};
    std::uint64_t m_appliedCutoffGeneration = 0;
    std::atomic<float> m_lowPassMixTarget{0};
    std::atomic<float> m_lowPassMixStep{1};
    std::atomic<float> m_reverbLevelTarget{0};
    std::atomic<float> m_reverbLevelStep{1};
    std::atomic<bool> m_resetFilterState{false};
    std::atomic<std::uint64_t> m_pendingSweepSequence{0};
    SweepPlan m_pendingSweep;
    // The posted plan as the audio thread reads it, written between the two sequence steps.
    std::array<std::atomic<float>, 10> m_pendingSweepFields{};
    std::atomic<std::int64_t> m_pendingSweepFrames{1};

    // Running values; the audio thread owns them between starts.
    std::atomic<float> m_currentGain{1};
    std::atomic<float> m_lowPassMix{0};
    float m_reverbLevel = 0;
    float m_brightMix = 0;
    float m_bassEnvelope = 0;
    float m_fullEnvelope = 0;
    BiquadCoefficients m_biquad;
    BiquadCoefficients m_brightBiquad;
    std::array<float, 8 * kMaxChannels> m_lowPassState{};
    std::array<float, 8 * kMaxChannels> m_brightState{};
    SweepPlan m_sweep;
    std::atomic<int> m_runningSweep{0}; // 0 none, 1 closing, 2 opening: for the control side
    std::int64_t m_sweepElapsedFrames = 0;
    std::uint64_t m_adoptedSweepSequence = 0;
    std::atomic<std::uint64_t> m_adoptedSweepSequencePublished{0};

    std::vector<float> m_reverbBuffer;
    std::array<std::int64_t, kReverbChannels * kCombsPerChannel> m_combLength{}, m_combOffset{}, m_combPosition{};
    std::array<float, kReverbChannels * kCombsPerChannel> m_combStore{};
    std::array<std::int64_t, kReverbChannels * kAllpassesPerChannel> m_allpassLength{}, m_allpassOffset{},
        m_allpassPosition{};

    std::int64_t m_gateOpenFrames = -1;
    std::atomic<std::int64_t> m_callbacksSinceStart{0};
    std::atomic<std::int64_t> m_quietFrames{0};
    std::atomic<double> m_lastIOTime{0};
    std::atomic<bool> m_heardAudioSinceStart{false};

    ChannelTable m_inputTable;
    ChannelTable m_outputTable;
};

} // namespace velm
