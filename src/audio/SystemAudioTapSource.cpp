/*
 * Records other programs' streams through a tap, mixes them and hands on dated 16 kHz blocks.
 * Samples arrive in the tap's callbacks, pass through the mixer into the resampler and go out to
 * the buffer handler, all under the one mutex of a shared pipeline. Opening and closing the tap
 * happen on a serial worker, where a death is handled as well. The state handler has a mutex of
 * its own and is called with neither held.
 */
#include "audio/SystemAudioTapSource.h"

#include "audio/PlaybackStreamMixer.h"
#include "util/SoundCaptureClock.h"
#include "audio/SystemAudioResampler.h"
#include "platform/PlaybackStreamTap.h"
#include "util/Logger.h"
#include "util/SerialExecutor.h"

#include <cmath>

namespace velm {

/// Mixing and conversion, on the tap's thread once it runs.
struct SystemAudioTapSource::Pipeline {
    std::mutex mutex;
    std::unique_ptr<SystemAudioResampler> resampler;
    std::unique_ptr<PlaybackStreamMixer> mixer;
    BufferHandler onBuffer;
    double rate = 0;
    /// When the mix's frame 0 left the loudspeaker, by the newest timed samples; NaN before any.
    double frameZeroAt = SoundCaptureClock::kUnknown;
    int64_t emitted = 0; ///< Mix frames handed to the resampler.
};

SystemAudioTapSource::SystemAudioTapSource(std::unique_ptr<PlaybackStreamTap> tap, StreamFilter isOwn)
    : m_tap(std::move(tap)), m_isOwn(std::move(isOwn)), m_pipeline(std::make_shared<Pipeline>()),
      m_worker(std::make_unique<SerialExecutor>(QStringLiteral("com.velmorandine.systemAudioTap")))
{
}

SystemAudioTapSource::~SystemAudioTapSource()
{
    // Dropped first, so a report that begins during the teardown finds no handler. The tap is then
    // closed on the worker, as everywhere else here, and the worker goes while m_tap still exists.
    setOnStreamStateChange({});
    m_worker->post([this] { m_tap->close(); });
    m_worker.reset();
}

void SystemAudioTapSource::setOnStreamStateChange(StateHandler handler)
{
    std::lock_guard lock(m_handlerMutex);
    m_onState = std::move(handler);
}

void SystemAudioTapSource::report(bool isRunning, std::optional<QString> reason)
{
    StateHandler handler;
    {
        // Copied under the lock and called outside it, so a handler may itself set a new handler
        // without deadlock.
        std::lock_guard lock(m_handlerMutex);
        handler = m_onState;
    }
    if (handler)
        handler(isRunning, std::move(reason));
}

QCoro::Task<bool> SystemAudioTapSource::start(BufferHandler onBuffer)
{
    auto opening = m_worker->run([this, onBuffer = std::move(onBuffer)]() -> std::optional<QString> {
        // The callbacks share ownership of the pipeline, so it lives as long as the tap keeps
        // them, whatever becomes of this object.
        std::shared_ptr<Pipeline> pipeline = m_pipeline;
        PlaybackStreamTap::Handlers handlers;
        handlers.include = [isOwn = m_isOwn](const AudioClientStream& stream) { return !isOwn || !isOwn(stream); };
        handlers.onSamples = [pipeline](uint32_t stream, const float* samples, size_t count, double capturedAt) {
            std::lock_guard lock(pipeline->mutex);
            // No mixer means start has not finished or stop has run; such samples are dropped.
            if (!pipeline->mixer)
                return;
            // The programs' streams share the output's clock: any of them tells the mix's.
            const int64_t placedAt = pipeline->mixer->add(stream, samples, count);
            // Dates mix frame 0: samples placed at frame 4800 of a 48000 Hz mix and captured at
            // 10.0 s put it at 9.9 s.
            if (SoundCaptureClock::isKnown(capturedAt) && pipeline->rate > 0)
                pipeline->frameZeroAt = capturedAt - double(placedAt) / pipeline->rate;
        };
        handlers.onStreamEnded = [pipeline](uint32_t stream) {
            std::lock_guard lock(pipeline->mutex);
            if (pipeline->mixer)
                pipeline->mixer->end(stream);
        };
        SerialExecutor* worker = m_worker.get();
        handlers.onDeath = [this, worker](QString reason) {
            // The tap's own thread cannot close the tap.
            worker->post([this, reason] { die(reason); });
        };
        const PlaybackStreamTap::Opened opened = m_tap->open(std::move(handlers));
        std::optional<QString> failure;
        if (!opened.failure.isEmpty()) {
            failure = opened.failure;
        } else if (auto resampler = SystemAudioResampler::make(opened.sampleRate)) {
            std::lock_guard lock(pipeline->mutex);
            pipeline->onBuffer = onBuffer;
            pipeline->resampler = std::move(resampler);
            pipeline->rate = opened.sampleRate;
            pipeline->frameZeroAt = SoundCaptureClock::kUnknown;
            pipeline->emitted = 0;
            // A raw pointer, because the pipeline owns the mixer, and a shared one in the mixer's
            // callback would make the two keep each other alive.
            Pipeline* raw = pipeline.get();
            // At 48000 Hz the hold is 1920 frames and the block 960.
            const auto hold = size_t(std::lround(opened.sampleRate * kMixHoldSeconds));
            const auto block = size_t(std::lround(opened.sampleRate * kMixBlockSeconds));
            pipeline->mixer = std::make_unique<PlaybackStreamMixer>(
                hold,
                [raw](const std::vector<float>& mix) {
                    // Called with the pipeline's mutex held, from add or end.
                    raw->emitted += int64_t(mix.size());
                    const std::vector<float> converted = raw->resampler->convert(mix);
                    // The converter hands its samples on later than it takes
                    // them in: the block is dated back from the end of the mix.
                    const double mixEndsAt = raw->frameZeroAt + double(raw->emitted) / raw->rate;
                    // With frame 0 at 9.9 s, 9600 frames emitted at 48000 Hz, a delay of 0.01 s
                    // and 320 converted samples, the mix ends at 10.1 s and the block began at
                    // 10.07 s. While frameZeroAt is NaN, this is NaN too.
                    const double capturedAt = mixEndsAt - raw->resampler->delaySeconds() -
                                              double(converted.size()) / SystemAudioResampler::kTargetRate;
                    if (!converted.empty() && raw->onBuffer)
                        raw->onBuffer(converted, capturedAt);
                },
                block);
        } else {
            failure = QStringLiteral("unsupported tap format");
        }
        if (failure) {
            logErrorMessage(QStringLiteral("[SystemAudioTap] falling back to the output monitor: ") + *failure);
            // Also closes a tap that opened well but at a rate the resampler refuses.
            m_tap->close();
        }
        return failure;
    });
    const std::optional<QString> failure = co_await std::move(opening);
    if (failure)
        co_return false;
    report(true, std::nullopt);
    co_return true;
}

void SystemAudioTapSource::die(const QString& reason)
{
    // Deaths run one after another on the worker, so this plain flag is enough to let the first
    // one alone be reported.
    if (m_reportedDeath)
        return;
    m_reportedDeath = true;
    logErrorMessage(QStringLiteral("[SystemAudioTap] ") + reason + QStringLiteral(", rebuilding"));
    m_tap->close();
    report(false, reason);
}

QCoro::Task<void> SystemAudioTapSource::stop()
{
    auto closing = m_worker->run([this] {
        m_tap->close();
        // Taken after close, not around it, so a callback waiting for the mutex can finish while
        // the tap closes.
        std::lock_guard lock(m_pipeline->mutex);
        m_pipeline->mixer.reset();
        m_pipeline->onBuffer = {};
    });
    co_await std::move(closing);
}

} // namespace velm
