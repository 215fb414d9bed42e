#pragma once

#include "platform/AudioCapture.h"
#include "platform/linux/PulseConnection.h"
#include "platform/linux/PulseStreamClock.h"

#include <atomic>
#include <chrono>
#include <memory>

namespace velm {

/// Capture from one source of the PulseAudio server (PipeWire serves the
/// same protocol). Device id = source index + 1, so that 0 stays "default".
/// The microphone role follows the default source; the output-monitor role
/// records what the default output plays. With a `pace` its data come in
/// batches at most once per pace (see PulseConnection), and a stop hands
/// over what the server sent before it. The pace can be left and taken up
/// again (setPaced).
class PulseAudioCapture final : public AudioCapture {
public:
    enum class Role { microphone, outputMonitor };

    explicit PulseAudioCapture(Role role = Role::microphone, std::chrono::milliseconds pace = {});
    ~PulseAudioCapture() override;

    void setBlockHandler(BlockHandler handler) override;
    double blockCapturedAt() const override { return m_blockCapturedAt; }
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

    static uint32_t deviceIdOf(uint32_t sourceIndex) { return sourceIndex + 1; }
    static uint32_t sourceIndexOf(uint32_t deviceId) { return deviceId - 1; }

private:
    std::optional<PulseSourceInfo> resolve(uint32_t deviceId);
    QString defaultName() const;
    void tearDownLocked();
    bool corkLocked(bool cork);
    /// Whether the data now readable are left with libpulse until the
    /// server's first timing update dates them.
    bool awaitsDatingLocked(pa_stream* stream);
    void readLocked(pa_stream* stream);
    static void onRead(pa_stream* stream, size_t bytes, void* self);
    static void onStreamState(pa_stream* stream, void* self);
    static void onTimingUpdate(pa_stream* stream, void* self);
    static void onDefaultSource(pa_context*, const pa_source_info* info, int eol, void* self);

    Role m_role;
    std::unique_ptr<PulseConnection> m_connection;
    pa_stream* m_stream = nullptr;
    Format m_format;
    BlockHandler m_handler;
    std::function<void()> m_batchEndHandler;
    bool m_handedOver = false;    ///< Loop thread: a block went to the handler since the last batch end.
    double m_blockCapturedAt = 0; ///< Loop thread: the block being handed over.
    bool m_running = false;       ///< Guarded by the loop lock; read by onRead.
    std::function<void(uint32_t)> m_defaultListener;
    uint32_t m_knownDefault = PA_INVALID_INDEX; ///< Loop thread only.
    PulseStreamClock m_clock;                   ///< Guarded by the loop lock: dates m_stream's blocks.
    /// Guarded by the loop lock: since the start, no data were handed over
    /// undated yet (they wait for the first timing update, see awaitsDatingLocked).
    bool m_datingAwaited = false;
    std::chrono::steady_clock::time_point m_undatedSince{}; ///< Loop thread: when data began to wait.
};

} // namespace velm
