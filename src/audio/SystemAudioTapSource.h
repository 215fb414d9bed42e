#pragma once

#include "audio/SystemAudioSource.h"
#include "platform/AudioClients.h"

#include <memory>
#include <mutex>

namespace velm {

class PlaybackStreamTap;
class SerialExecutor;

/// Everything the default output plays except our own sound: each other
/// program's stream recorded on its own, mixed, and converted to mono float
/// at 16 kHz. A failed start reports nothing (the hub falls back to the
/// output's monitor); once running, the source reports its death when the
/// default output changes or goes away, and does not rebuild itself. A new
/// rate of the output changes nothing: the server converts to the rate the
/// recordings opened with. One start per object. Construct on the main thread.
class SystemAudioTapSource final : public SystemAudioSource {
public:
    using StreamFilter = std::function<bool(const AudioClientStream&)>;

    /// `isOwn`: streams of this application, left out of the capture.
    SystemAudioTapSource(std::unique_ptr<PlaybackStreamTap> tap, StreamFilter isOwn);
    ~SystemAudioTapSource() override;

    void setOnStreamStateChange(StateHandler handler) override;
    QCoro::Task<bool> start(BufferHandler onBuffer) override;
    QCoro::Task<void> stop() override;

    /// How far the mix stays behind the stream furthest ahead.
    static constexpr double kMixHoldSeconds = 0.04;
    /// The least mix handed on at once: a call's fragments of a few
    /// milliseconds are converted and passed on some fifty times a second.
    static constexpr double kMixBlockSeconds = 0.02;

private:
    struct Pipeline;
    void report(bool isRunning, std::optional<QString> reason);
    void die(const QString& reason);

    std::unique_ptr<PlaybackStreamTap> m_tap;
    StreamFilter m_isOwn;
    std::shared_ptr<Pipeline> m_pipeline;
    std::unique_ptr<SerialExecutor> m_worker;
    bool m_reportedDeath = false; ///< Worker only.
    std::mutex m_handlerMutex;
    StateHandler m_onState;
};

} // namespace velm
