#pragma once

#include "audio/RecorderPorts.h"

#include <memory>

namespace velm {

class AudioCapture;
class SafeAudioManager;
class SerialExecutor;

/// System audio as the recorder hears it: what the default output plays,
/// captured from its monitor and converted like the microphone (mono float,
/// 16000 Hz). The source runs while at least one consumer is subscribed.
/// Construct on the main thread.
class MonitorSystemAudioHub final : public SystemAudioHub {
public:
    /// `monitorCapture`: a capture backend whose default input is the
    /// output's monitor.
    explicit MonitorSystemAudioHub(std::unique_ptr<AudioCapture> monitorCapture);
    ~MonitorSystemAudioHub() override;

    /// Never fails: when the monitor cannot be opened the failure is logged
    /// and the consumer simply receives nothing.
    QCoro::Task<QUuid> subscribe(std::function<void(const std::vector<float>&)> onBuffer) override;
    QCoro::Task<void> unsubscribe(QUuid id) override;

private:
    std::unique_ptr<SafeAudioManager> m_engine;
    std::unique_ptr<SerialExecutor> m_queue;
};

} // namespace velm
