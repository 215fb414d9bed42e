/*
 * Adds and removes consumers of the monitor capture as taps on one shared engine, doing the engine
 * work on a queue while the caller awaits it. A subscriber's callback receives the samples of each
 * buffer its tap delivers. The id from subscribe() is the one to hand back to unsubscribe().
 */
#include "audio/MonitorSystemAudioHub.h"

#include "audio/SafeAudioManager.h"
#include "platform/AudioCapture.h"
#include "util/Logger.h"
#include "util/SerialExecutor.h"

namespace velm {

MonitorSystemAudioHub::MonitorSystemAudioHub(std::unique_ptr<AudioCapture> monitorCapture)
    : m_engine(std::make_unique<SafeAudioManager>(std::move(monitorCapture))),
      m_queue(std::make_unique<SerialExecutor>(QStringLiteral("com.velmorandine.systemAudio")))
{
}

MonitorSystemAudioHub::~MonitorSystemAudioHub()
{
    // Queued tasks hold a bare pointer to the engine, so the queue has to go first.
    m_queue.reset();
    m_engine.reset();
}

QCoro::Task<QUuid> MonitorSystemAudioHub::subscribe(std::function<void(const std::vector<float>&)> onBuffer)
{
    SafeAudioManager* engine = m_engine.get();
    // Built before the co_await: GCC 12 may destroy temporaries of a
    // co_await expression twice.
    auto registration = m_queue->run([engine, onBuffer = std::move(onBuffer)]() -> QUuid {
        // A failure becomes a null id inside the task, so the awaiting caller sees no exception.
        try {
            return engine->registerMicTap(0, [onBuffer](const SafeAudioBuffer& buffer) { onBuffer(buffer.data); });
        } catch (const std::exception& error) {
            logError("[SystemAudio] Could not open the output monitor", error);
            return QUuid();
        }
    });
    const QUuid id = co_await registration;
    co_return id;
}

QCoro::Task<void> MonitorSystemAudioHub::unsubscribe(QUuid id)
{
    // A null id stands for a subscription that failed, so there is no tap to remove.
    if (id.isNull())
        co_return;
    SafeAudioManager* engine = m_engine.get();
    auto removal = m_queue->run([engine, id] { engine->removeMicTap(id); });
    co_await removal;
}

} // namespace velm
