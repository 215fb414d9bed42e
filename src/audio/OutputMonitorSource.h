#pragma once

#include "audio/SystemAudioSource.h"

#include <QUuid>

#include <memory>
#include <mutex>

namespace velm {

class AudioCapture;
class SafeAudioManager;
class SerialExecutor;

/// Everything the default output plays, our own sound included, from the
/// output's monitor, converted like the microphone (mono float, 16 kHz).
/// The capture follows a changed default output and rebuilds a stalled
/// stream by itself. Construct on the main thread.
class OutputMonitorSource final : public SystemAudioSource {
public:
    /// `monitorCapture`: a capture backend whose default input is the output's monitor.
    explicit OutputMonitorSource(std::unique_ptr<AudioCapture> monitorCapture);
    ~OutputMonitorSource() override;

    void setOnStreamStateChange(StateHandler handler) override;
    QCoro::Task<bool> start(BufferHandler onBuffer) override;
    QCoro::Task<void> stop() override;

private:
    void report(bool isRunning, std::optional<QString> reason);

    std::unique_ptr<SafeAudioManager> m_engine;
    std::unique_ptr<SerialExecutor> m_worker;
    QUuid m_tap; ///< Worker only.
    std::mutex m_handlerMutex;
    StateHandler m_onState;
};

} // namespace velm
