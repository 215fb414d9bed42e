#include "transcription/CohereLiveLongForm.h"

#include "transcription/SixteenBitStep.h"
#include "util/Error.h"
#include "util/Logger.h"
#include "util/SerialExecutor.h"

#include <mutex>

namespace velm {
namespace {

constexpr int kLiveMaxTokens = 256;

} // namespace

// What the queued jobs share. `audio`, `nextDecodeAt` and `advancing` belong
// to the own queue, `incremental` to the generate queue; neither needs a lock.
// Jobs on the own queue hold it by plain pointer (the owner joins that queue
// before letting go), jobs on the generate queue by shared pointer, so the
// owner may be gone when an advance completes.
struct CohereLiveLongForm::Core : std::enable_shared_from_this<Core> {
    std::shared_ptr<ConformerRecogniser> model;
    QString language;
    std::unique_ptr<ConformerIncrementalGenerate> incremental;
    std::weak_ptr<SerialExecutor> generateQueue;

    std::vector<float> audio;
    qint64 nextDecodeAt = 0;
    bool advancing = false;

    std::mutex queueMutex;
    SerialExecutor* queue = nullptr; ///< Null once the owner is going.

    void postToQueue(std::function<void()> job)
    {
        std::lock_guard lock(queueMutex);
        if (queue)
            queue->post(std::move(job));
    }

    // On the own queue.
    void take(const std::vector<float>& block)
    {
        audio.reserve(audio.size() + block.size());
        for (float sample : block)
            audio.push_back(sixteenBitStep(sample));
        scheduleAdvance();
    }

    // On the own queue.
    void scheduleAdvance()
    {
        if (advancing || qint64(audio.size()) < nextDecodeAt)
            return;
        const std::shared_ptr<SerialExecutor> generate = generateQueue.lock();
        if (!generate)
            return;
        advancing = true;
        generate->post([core = shared_from_this(), snapshot = audio] { core->advance(snapshot); });
    }

    // On the generate queue.
    void advance(const std::vector<float>& snapshot)
    {
        bool failed = false;
        try {
            incremental->advance(snapshot);
        } catch (const std::exception& error) {
            logErrorMessage("[Cohere] long-form advance failed: " + localizedDescriptionOf(error));
            failed = true;
        }
        const qint64 next = incremental->nextDecodePosition();
        Core* core = this;
        postToQueue([core, next, failed] {
            core->advancing = false;
            core->nextDecodeAt = next;
            // Audio that came in meanwhile may already cover the next chunk.
            // After a failure the chunk is still due; trying it again at once
            // would spin on a decoder that keeps failing, so the next block
            // brings the retry.
            if (!failed)
                core->scheduleAdvance();
        });
    }
};

CohereLiveLongForm::CohereLiveLongForm(std::shared_ptr<ConformerRecogniser> model, QString language,
                                       std::weak_ptr<SerialExecutor> generateQueue)
    : m_core(std::make_shared<Core>()),
      m_queue(std::make_unique<SerialExecutor>(QStringLiteral("com.brasquelin.velmorandine.cohere-longform")))
{
    m_core->model = std::move(model);
    m_core->language = std::move(language);
    m_core->incremental = m_core->model->makeIncrementalGenerate(m_core->language, true, kLiveMaxTokens);
    m_core->nextDecodeAt = m_core->incremental->nextDecodePosition();
    m_core->generateQueue = std::move(generateQueue);
    m_core->queue = m_queue.get();
}

CohereLiveLongForm::~CohereLiveLongForm()
{
    {
        std::lock_guard lock(m_core->queueMutex);
        m_core->queue = nullptr;
    }
    m_queue.reset(); // runs the blocks already queued, then joins
}

void CohereLiveLongForm::append(std::vector<float> samples)
{
    Core* core = m_core.get();
    m_queue->post([core, block = std::move(samples)] { core->take(block); });
}

QCoro::Task<void> CohereLiveLongForm::appendedBlocksTaken()
{
    auto taken = m_queue->run([] {});
    co_await taken;
}

const ConformerRecogniser* CohereLiveLongForm::model() const
{
    return m_core->model.get();
}

const QString& CohereLiveLongForm::language() const
{
    return m_core->language;
}

ConformerOutput CohereLiveLongForm::finish(const std::vector<float>& samples)
{
    return m_core->incremental->finish(samples);
}

} // namespace velm
