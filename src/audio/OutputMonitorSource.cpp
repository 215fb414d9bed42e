/*
 * Feeds captured system audio to a buffer handler through a tap on the capture engine. The tap is
 * registered and removed by tasks on the serial worker, and start and stop await those tasks. The
 * state handler has its own mutex, and only the outcome of a start is reported to it.
 */
#include "audio/OutputMonitorSource.h"

#include "audio/SafeAudioManager.h"
#include "platform/AudioCapture.h"
#include "util/Logger.h"
#include "util/SerialExecutor.h"

namespace velm {

OutputMonitorSource::OutputMonitorSource(std::unique_ptr<AudioCapture> monitorCapture)
    : m_engine(std::make_unique<SafeAudioManager>(std::move(monitorCapture))),
      m_worker(std::make_unique<SerialExecutor>(QStringLiteral("com.velmorandine.systemAudio")))
{
}

OutputMonitorSource::~OutputMonitorSource()
{
    // Cleared first, so a report that begins after this finds no handler to call.
    setOnStreamStateChange({});
    m_worker->post([this] {
        if (!m_tap.isNull())
            m_engine->removeMicTap(std::exchange(m_tap, QUuid()));
    });
    // The worker goes before the engine, because its tasks reach m_engine and m_tap through this.
    m_worker.reset();
    m_engine.reset();
}

void OutputMonitorSource::setOnStreamStateChange(StateHandler handler)
{
    std::lock_guard lock(m_handlerMutex);
    m_onState = std::move(handler);
}

void OutputMonitorSource::report(bool isRunning, std::optional<QString> reason)
{
    // Copied under the lock and called outside it, so the handler may itself call
    // setOnStreamStateChange without a deadlock.
    StateHandler handler;
    {
        std::lock_guard lock(m_handlerMutex);
        handler = m_onState;
    }
    if (handler)
        handler(isRunning, std::move(reason));
}

QCoro::Task<bool> OutputMonitorSource::start(BufferHandler onBuffer)
{
    SafeAudioManager* engine = m_engine.get();
    auto opening = m_worker->run([this, engine, onBuffer = std::move(onBuffer)]() -> std::optional<QString> {
        try {
            // Its users place the system audio by capture time; the backend's pace stays.
            m_tap = engine->registerMicTap(
                0, [onBuffer](const SafeAudioBuffer& buffer) { onBuffer(buffer.data, buffer.capturedAt); },
                SafeAudioManager::Delivery::batched);
            return std::nullopt;
        } catch (const std::exception& error) {
            logError("[SystemAudio] Could not open the output monitor", error);
            return QString::fromUtf8(error.what());
        }
    });
    const std::optional<QString> failure = co_await std::move(opening);
    report(!failure, failure);
    co_return !failure;
}

QCoro::Task<void> OutputMonitorSource::stop()
{
    auto closing = m_worker->run([this] {
        // std::exchange nulls m_tap before the engine is called, so a repeated stop has nothing to
        // remove.
        if (!m_tap.isNull())
            m_engine->removeMicTap(std::exchange(m_tap, QUuid()));
    });
    co_await std::move(closing);
}

} // namespace velm
