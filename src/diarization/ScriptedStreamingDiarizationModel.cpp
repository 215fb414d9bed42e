/*
 * Plays a streaming diarization model from a shared script that sets its probabilities, delays,
 * hangs and failures. The model must be loaded with an existing path and built before
 * makeStream(), though only the build is enforced there. Streams buffer a sample count, not the
 * audio, and produce a chunk whenever enough has arrived. Script settings are copied under its
 * mutex and acted on after unlocking, so another thread can change or release the script while a
 * stream sleeps or waits.
 */
#include "diarization/ScriptedStreamingDiarizationModel.h"

#include "util/Error.h"

#include <QFileInfo>

#include <thread>

namespace velm {

void StreamingDiarizationScript::release()
{
    {
        std::lock_guard lock(mutex);
        m_isReleased = true;
    }
    // Notifying after the unlock spares woken threads from blocking on the mutex at once.
    m_released.notify_all();
}

void StreamingDiarizationScript::waitUntilReleased()
{
    std::unique_lock lock(mutex);
    // The predicate covers spurious wakeups and a release that came before the wait.
    m_released.wait(lock, [this] { return m_isReleased; });
}

// The callback runs with the mutex held, so it must not call release(), update() or
// waitUntilReleased(), which lock it too.
void StreamingDiarizationScript::update(const std::function<void(StreamingDiarizationScript&)>& change)
{
    std::lock_guard lock(mutex);
    change(*this);
}

namespace scripted_model {
class Stream final : public StreamingDiarizationStream {
public:
    Stream(std::shared_ptr<StreamingDiarizationScript> script, StreamingDiarizationConfiguration configuration)
        : m_script(std::move(script)), m_configuration(std::move(configuration))
    {
    }
    const StreamingDiarizationConfiguration& configuration() const override { return m_configuration; }
    void addSamples(std::span<const float> samples) override
    {
        m_buffered += std::int64_t(samples.size());
        m_script->samplesAdded += std::int64_t(samples.size());
    }
    std::vector<StreamingChunkOutput> processChunks() override
    {
        std::vector<StreamingChunkOutput> outputs;
        for (;;) {
            std::int64_t chunkSamples = 0;
            {
                // Read anew for each chunk, so an update takes effect between chunks. The size
                // must be above zero, or the loop would never end.
                std::lock_guard lock(m_script->mutex);
                chunkSamples = m_script->chunkSamples;
            }
            if (m_buffered < chunkSamples)
                break;
            m_buffered -= chunkSamples;
            // At 160 samples per frame, 25600 buffered samples with a chunk size of 12800 give two
            // chunks of 80 frames.
            outputs.push_back(runChunk(chunkSamples / 160));
        }
        return outputs;
    }
    std::vector<StreamingChunkOutput> finishStream() override
    {
        ++m_script->finishCalls;
        bool fails = false;
        bool hangs = false;
        std::int64_t chunkSamples = 0;
        {
            std::lock_guard lock(m_script->mutex);
            fails = m_script->finishFails;
            hangs = m_script->finishHangs;
            chunkSamples = m_script->chunkSamples;
        }
        // The wait comes after the lock's scope because waitUntilReleased() takes the same mutex.
        // With both flags set, the call hangs first and fails once released.
        if (hangs)
            m_script->waitUntilReleased();
        if (fails)
            throw DomainError(QStringLiteral("ScriptedDiarization"), 2, QStringLiteral("Scripted finish failure"));
        if (m_finished || m_buffered == 0) {
            m_finished = true;
            return {};
        }
        m_finished = true;
        m_buffered = 0;
        // A partial remainder still yields a full chunk: 4000 leftover samples with a chunk size
        // of 12800 give 80 frames, more than the audio covers. The channel trims such frames by
        // its sample total.
        return {runChunk(chunkSamples / 160)};
    }

private:
    StreamingChunkOutput runChunk(std::int64_t frames)
    {
        // Chunks are numbered from 0 per stream, and a failing chunk uses up its number.
        const std::int64_t index = m_chunkIndex++;
        std::function<float(std::int64_t, int)> probability;
        std::function<std::optional<StreamingChunkOutput>(std::int64_t)> overrideChunk;
        bool fails = false;
        bool hangs = false;
        std::chrono::milliseconds delay{0};
        {
            std::lock_guard lock(m_script->mutex);
            // The functions are copied so they can be called without the lock, which lets them use
            // the script's locking methods.
            probability = m_script->probability;
            overrideChunk = m_script->overrideChunk;
            fails = m_script->failingChunks.contains(index);
            hangs = m_script->hangingChunk == index;
            delay = m_script->chunkDelay;
        }
        if (delay.count() > 0)
            std::this_thread::sleep_for(delay);
        if (hangs)
            m_script->waitUntilReleased();
        // Counted before the failure check, so failed chunks are included.
        ++m_script->processedChunks;
        if (fails)
            throw DomainError(QStringLiteral("ScriptedDiarization"), 1,
                              QStringLiteral("Scripted chunk failure %1").arg(index));
        const std::int64_t startFrame = m_nextFrame;
        // Advances by the scheduled frame count even if the override returns a chunk of another
        // length.
        m_nextFrame += frames;
        // An override that returns nothing for this index falls through to the generated chunk.
        if (overrideChunk)
            if (std::optional<StreamingChunkOutput> replaced = overrideChunk(index))
                return *replaced;
        StreamingChunkOutput output;
        output.frameCount = frames;
        output.speakerCount = 8;
        output.probabilities.assign(std::size_t(frames * 8), 0.0f);
        // The function receives the frame number within the whole stream, not the chunk. Without a
        // function the chunk stays silent.
        if (probability)
            for (std::int64_t f = 0; f < frames; ++f)
                for (int s = 0; s < 8; ++s)
                    output.probabilities[std::size_t(f * 8 + s)] = probability(startFrame + f, s);
        return output;
    }

    std::shared_ptr<StreamingDiarizationScript> m_script;
    StreamingDiarizationConfiguration m_configuration;
    std::int64_t m_buffered = 0;
    std::int64_t m_chunkIndex = 0;
    std::int64_t m_nextFrame = 0;
    bool m_finished = false;
};
} // namespace scripted_model

ScriptedStreamingDiarizationModel::ScriptedStreamingDiarizationModel(std::shared_ptr<StreamingDiarizationScript> script)
    : m_script(std::move(script))
{
}

// Applies the scripted delay first, then the scripted failure, then checks the path; loads
// therefore counts successful loads only.
void ScriptedStreamingDiarizationModel::loadModel(const QString& bundlePath, ComputeUnits)
{
    std::optional<QString> failure;
    std::chrono::milliseconds delay{0};
    {
        std::lock_guard lock(m_script->mutex);
        failure = m_script->loadFailure;
        delay = m_script->loadDelay;
    }
    if (delay.count() > 0)
        std::this_thread::sleep_for(delay);
    if (failure)
        throw DomainError(QStringLiteral("ScriptedDiarization"), 3, *failure);
    if (!QFileInfo::exists(bundlePath))
        throw DomainError(QStringLiteral("ScriptedDiarization"), 4,
                          QStringLiteral("No model bundle at %1").arg(bundlePath));
    ++m_script->loads;
}

void ScriptedStreamingDiarizationModel::buildModelSet(const StreamingDiarizationConfiguration& configuration,
                                                      const SilenceEmbedding&)
{
    m_configuration = configuration;
    m_built = true;
}

std::unique_ptr<StreamingDiarizationStream> ScriptedStreamingDiarizationModel::makeStream()
{
    if (!m_built)
        throw DomainError(QStringLiteral("ScriptedDiarization"), 5, QStringLiteral("Model set not built"));
    // The stream gets its own copy of the configuration but shares the script, so a later
    // buildModelSet() leaves it unchanged while script updates still reach it.
    return std::make_unique<scripted_model::Stream>(m_script, m_configuration);
}

} // namespace velm
