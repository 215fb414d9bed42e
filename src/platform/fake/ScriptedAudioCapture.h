#pragma once

#include "platform/AudioCapture.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <vector>

namespace velm {

/// A capture backend driven by the test: devices with formats, blocks pushed
/// by hand, failures and slow builds on request. Thread-safe.
class ScriptedAudioCapture final : public AudioCapture {
public:
    ScriptedAudioCapture();

    void setBlockHandler(BlockHandler handler) override;
    AudioCaptureStatus build(uint32_t deviceId, Format& format) override;
    bool isBuilt() const override;
    std::optional<Format> deviceFormat(uint32_t deviceId) override;
    AudioCaptureStatus start() override;
    void stop() override;
    void tearDown() override;
    uint32_t defaultInputDevice() override;
    void setDefaultInputListener(std::function<void(uint32_t deviceId)> listener) override;
    bool setPaced(bool paced) override;
    void setBatchEndHandler(std::function<void()> handler) override;
    void catchUp() override;

    // Script
    void setDeviceFormat(uint32_t deviceId, Format format);
    void removeDevice(uint32_t deviceId);
    /// Device 0 resolves to this one.
    void setDefaultDevice(uint32_t deviceId);
    /// Sets the default and tells the listener, as the server would.
    void changeDefaultDevice(uint32_t deviceId);
    void failNextBuild(AudioCaptureStatus status);
    void failStarts(bool fail);
    /// While held, build() waits until released.
    void holdBuilds(bool hold);
    /// While held, stop() waits until released, as a slow server does.
    void holdStops(bool hold);
    /// The next start() delivers `frames` frames of `value` before it
    /// returns, as a device that calls back at once does.
    void deliverOnStart(uint32_t frames, float value);
    /// Pushes interleaved frames through the block handler when running;
    /// returns whether they were delivered.
    bool deliver(const std::vector<float>& interleaved);
    /// Pushes `frames` frames of `value` on every channel.
    bool deliverConstant(uint32_t frames, float value);
    /// Whether setPaced(true) takes effect, as a paced sound server loop's does.
    void setPaceable(bool paceable);
    /// Calls the batch handler, as a paced backend does after a batch.
    void endBatch();
    /// Frames of `value` that a batch still holds: catchUp() delivers them.
    void holdForCatchUp(uint32_t frames, float value);

    // Observations
    int buildCount() const;
    int startCount() const;
    int stopCount() const;
    bool isRunning() const;
    uint32_t builtDevice() const;
    bool isBuildWaiting() const;
    bool isPaced() const;
    int catchUpCount() const;
    bool isStopWaiting() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_holdChanged;
    std::mutex m_deliverMutex;
    BlockHandler m_handler;
    std::function<void(uint32_t)> m_listener;
    std::map<uint32_t, Format> m_devices;
    uint32_t m_defaultDevice = 1;
    std::optional<AudioCaptureStatus> m_nextBuildFailure;
    bool m_failStarts = false;
    bool m_hold = false;
    bool m_holdStops = false;
    bool m_stopWaiting = false;
    uint32_t m_startFrames = 0;
    float m_startValue = 0;
    bool m_buildWaiting = false;
    bool m_built = false;
    bool m_running = false;
    uint32_t m_builtDevice = 0;
    Format m_format;
    int m_builds = 0;
    int m_starts = 0;
    int m_stops = 0;
    bool m_paceable = false;
    bool m_paced = false;
    std::function<void()> m_batchEndHandler;
    uint32_t m_heldFrames = 0;
    float m_heldValue = 0;
    int m_catchUps = 0;
};

} // namespace velm
